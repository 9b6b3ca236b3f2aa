/*
 * Tells how much space the backup still lacks, measured once when the page is built, and offers
 * Retry, which starts the backup again, or Cancel back to the home page.
 */
#include "targetfullnewdriveform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "sizetext.h"

targetFullNewDriveForm::targetFullNewDriveForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullNewDriveForm"));
    setScreenFont();
    // No button of this page takes the keyboard, and no key presses one.
    ignoreReturnKey();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullNewDriveForm::init()
{
    ApplicationInterface *app = ApplicationInterface::instance();
    connectStep(retryPushButton, this, &ApplicationInterface::backupNow);
    connectStep(cancelPushButton, this, &ApplicationInterface::showNormalMode);
    // Computed once; Retry measures again.
    const quint64 shortfall = app->data().missingSpace();
    sizeNeededTextLabel->setText(
        tr("The system needs %1 to complete the backup.").arg(formatSize(shortfall)));
}

void targetFullNewDriveForm::languageChange()
{
    retranslateUi(this);
}
