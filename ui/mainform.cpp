#include "mainform.h"

#include "backupapplication.h"
#include "events.h"
#include "screenpixmap.h"

#include <QDir>

namespace {

// The target folder's own name: the target path always ends with "/", and
// an empty last field adds nothing.
QString targetFolderName(const QString &targetPath)
{
    QString name = targetPath.section(QLatin1Char('/'), -2, -1);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

mainForm::mainForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("mainForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void mainForm::init()
{
    BackupApplication *application = BackupApplication::instance();
    connect(backupNowPushButton, &QPushButton::clicked, application, &BackupApplication::backupNow);
    connect(configurePushButton, &QPushButton::clicked, application,
            &BackupApplication::showCustomizeMode);
    connect(quitPushButton, &QPushButton::clicked, application, &BackupApplication::quit);

    targetFolderNameTextLabel->setText(application->nextBackupFolderName());
    targetFolderTextLabel->setText(targetFolderName(application->targetPath()));
    showSources();
}

void mainForm::showSources()
{
    // One snapshot: the sizing thread writes the table meanwhile.
    const QMap<QString, SourceSize> sources = BackupApplication::instance()->sources();
    if (sources.size() >= 2) {
        sourcePixmapLabel->setPixmap(screenPixmap("folders.png"));
        sourceFolderTextLabel->setText(tr("Multiple sources"));
    } else {
        sourcePixmapLabel->setPixmap(screenPixmap("folder.png"));
        sourceFolderTextLabel->setText(sources.isEmpty() ? QString()
                                                         : QDir(sources.firstKey()).dirName());
    }
}

bool mainForm::event(QEvent *e)
{
    // This page shows no sizes.
    if (e->type() == SourceSizeAdvanceEvent::eventType)
        return true;
    return tolvadialog::event(e);
}

void mainForm::languageChange()
{
    retranslateUi(this);
}
