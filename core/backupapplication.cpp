#include "backupapplication.h"

#include "events.h"
#include "filehelpers.h"
#include "settingsdomain.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QKeySequence>
#include <QSettings>

BackupApplication::BackupApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , sizeThread(*this)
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
    writeSettings();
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

QMap<QString, SourceSize> BackupApplication::sources() const
{
    QMutexLocker locker(&sourceLock);
    // A copy of its own: one that shared its nodes with sourceMap would have
    // them written in place by the next setSourceSize() as soon as the other
    // thread let go of it, and Qt reads that share count without ordering.
    QMap<QString, SourceSize> snapshot = sourceMap;
    snapshot.detach();
    return snapshot;
}

static bool liesInside(const QString &inner, const QString &outer)
{
    return inner.startsWith(outer + QLatin1Char('/'));
}

void BackupApplication::addSources(const QStringList &paths)
{
    sizeThread.stop();

    QString message;
    int failures = 0;
    // lupdate cannot see through tr() of a variable: each text is marked
    // where it is passed.
    const auto refuse = [&](const char *text) {
        ++failures;
        message = tr(text);
    };

    for (const QString &path : paths) {
        QMutexLocker locker(&sourceLock);
        if (sourceMap.contains(path) || path == QLatin1String("/"))
            continue;
        if (targetFolder.startsWith(path + QLatin1Char('/'))) {
            refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                     "You can not backup a parent of the target folder."));
            continue;
        }

        const QString name = QDir(path).dirName();
        bool stopped = false;
        for (auto it = sourceMap.cbegin(); it != sourceMap.cend() && !stopped; ++it) {
            const QString &source = it.key();
            stopped = true;
            if (liesInside(path, source)) {
                // A folder chosen together with one of its subfolders keeps
                // the folder and drops the subfolder silently.
                if (!paths.contains(source))
                    refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                             "A folder containing this source is already in the backup list."));
            } else if (liesInside(source, path)) {
                refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                         "A subfolder of this folder is already in the backup list.\n"
                                         "Please remove it before adding this source."));
            } else if (QDir(source).dirName() == name) {
                refuse(QT_TRANSLATE_NOOP("BackupApplication",
                                         "This source has the same name as another source in the backup list.\n"
                                         "Please change the name of this folder to backup it."));
            } else {
                stopped = false;
            }
        }
        if (!stopped)
            sourceMap.insert(path, SourceSize());
    }

    if (failures > 1)
        message = tr("Several source folders could not be added to the list. "
                     "Remember that a source folder cannot contain another source folder.");
    if (failures > 0)
        showMessage(message, 0);

    sizeThread.start();
}

void BackupApplication::removeSource(const QString &path)
{
    sizeThread.stop();
    {
        QMutexLocker locker(&sourceLock);
        sourceMap.remove(path);
    }
    sizeThread.start();
}

void BackupApplication::setSourceSize(const QString &path, quint64 size)
{
    QMutexLocker locker(&sourceLock);
    sourceMap[path].size = size;
}

quint64 BackupApplication::neededSpace() const
{
    QMutexLocker locker(&sourceLock);
    quint64 sum = 0; // wraps: a size not computed yet lowers the sum by one
    for (const SourceSize &source : sourceMap)
        sum += source.size;
    return sum;
}

void BackupApplication::setTargetPath(const QString &path)
{
    targetFolder = path;
    if (!targetFolder.isNull() && !targetFolder.endsWith(QLatin1Char('/')))
        targetFolder += QLatin1Char('/');
}

quint64 BackupApplication::freeSpace() const
{
    quint64 total = 0;
    quint64 free = 0;
    // A target off any external disk is not available, as for the copy.
    if (!isOnExternalDrive(targetFolder) || !getFreeTotalSpace(targetFolder, &total, &free))
        qDebug("BAD RES getFreeTotalSpace");
    return free;
}

quint64 BackupApplication::selectedDeleteSize() const
{
    quint64 sum = 0;
    for (const DeleteCandidate &candidate : candidateMap) {
        if (candidate.selected)
            sum += candidate.size;
    }
    return sum;
}

void BackupApplication::setMessagePresenter(MessagePresenter presenter)
{
    messagePresenter = std::move(presenter);
}

int BackupApplication::showMessage(const QString &text, int mode)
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

void BackupApplication::writeSettings() const
{
    QSettings settings(QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product));
    settings.setValue(QLatin1String(TolvaSettings::targetPathKey), targetFolder);
    settings.setValue(QLatin1String(TolvaSettings::backupFolderNameKey), folderNamePart);
    settings.setValue(QLatin1String(TolvaSettings::sourcePathsKey), sources().keys());
}
