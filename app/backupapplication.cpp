#include "backupapplication.h"

#include "events.h"

#include <QAbstractButton>
#include <QDebug>
#include <QKeySequence>

BackupApplication::BackupApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Pages replace each other; closing one must never end the program.
    setQuitOnLastWindowClosed(false);

    quitAction.setObjectName(QStringLiteral("quitCommand"));
    // Spelled out: not every platform theme binds the standard Quit key.
    quitAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction.setShortcutContext(Qt::ApplicationShortcut);
    connect(&quitAction, &QAction::triggered, this, &BackupApplication::quit);
    // Sent once the outermost loop has returned: what is left of the end is
    // main's, and a loop run again starts afresh.
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { endRequested = false; });
}

BackupApplication::~BackupApplication()
{
    sizeThread.stop();
    // A page replaced just before the end still waits for its deferred
    // deletion; it goes now, while the application is whole.
    sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete currentForm;
    currentForm = nullptr;
    tables.writeSettings();
}

static bool isWorkerEvent(int type)
{
    return type >= SourceSizeAdvanceEvent::eventType && type <= DeleteAdvanceEvent::eventType;
}

bool BackupApplication::notify(QObject *receiver, QEvent *e)
{
    // Any event here may come from a worker, and even its type is a read.
    acceptWorkerEvent(e);
    // The style draws a hover image only for the button under the mouse, so
    // the button must repaint whenever the mouse comes or goes.
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        if (auto *button = qobject_cast<QAbstractButton *>(receiver))
            button->update();
    }
    if (isWorkerEvent(e->type()) && retiredPages.contains(receiver))
        return true;
    if (e->type() == QEvent::DeferredDelete)
        retiredPages.remove(receiver);
    return QApplication::notify(receiver, e);
}


void BackupApplication::addSources(const QStringList &paths)
{
    sizeThread.stop();
    const QString refusal = tables.addSources(paths);
    if (!refusal.isNull())
        showMessage(refusal, AlertMode::OkOnly);
    sizeThread.start();
}

void BackupApplication::removeSource(const QString &path)
{
    sizeThread.stop();
    tables.removeSource(path);
    sizeThread.start();
}

void BackupApplication::setTargetPath(const QString &path)
{
    sizeThread.stop();
    tables.setTargetPath(path);
    sizeThread.start();
}

void BackupApplication::setMessagePresenter(MessagePresenter presenter)
{
    messagePresenter = std::move(presenter);
}

int BackupApplication::showMessage(const QString &text, AlertMode mode)
{
    // The box would flash up and go: the program is ending, no loop runs.
    if (endRequested)
        return 0;
    if (!messagePresenter) {
        qWarning().noquote() << text;
        return 0;
    }
    return messagePresenter(text, mode);
}
