/*
 * Fills the home page once, when it is built, from the application's backup data: the next backup
 * folder's name, the target folder's own name and the sources. Its three buttons are wired to
 * application steps, and size advance events from the sizing thread are swallowed here rather than
 * shown.
 */
#include "mainform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"
#include "screenpixmap.h"

#include <QDir>

namespace {

// The target folder's own name: the target path always ends with "/", and
// an empty last field adds nothing.
QString targetFolderName(const QString &targetPath)
{
    // For "/media/disk/backups/" the last two fields are "backups" and an empty one, giving
    // "backups/", and the loop chops it to "backups".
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
    ApplicationInterface *application = ApplicationInterface::instance();
    connectStep(backupNowPushButton, this, &ApplicationInterface::backupNow);
    connectStep(configurePushButton, this, &ApplicationInterface::showCustomizeMode);
    connectStep(quitPushButton, this, &ApplicationInterface::quit);

    targetFolderNameTextLabel->setText(application->data().nextBackupFolderName());
    targetFolderTextLabel->setText(targetFolderName(application->data().targetPath()));
    showSources();
}

void mainForm::showSources()
{
    // One snapshot: the sizing thread writes the table meanwhile.
    const QMap<QString, SourceSize> sources = ApplicationInterface::instance()->data().sources();
    // Two or more sources show the plural icon and no single name; one source shows the last
    // component of its path; none leaves the label empty.
    if (sources.size() >= 2) {
        sourcePixmapLabel->setPixmap(screenPixmap("folders.png"));
        sourceFolderTextLabel->setText(tr("Multiple sources"));
    } else {
        sourcePixmapLabel->setPixmap(screenPixmap("folder.png"));
        sourceFolderTextLabel->setText(sources.isEmpty() ? QString()
                                                         : QDir(sources.firstKey()).dirName());
    }
}

// Returning true marks the event handled, so the base class never receives it.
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
