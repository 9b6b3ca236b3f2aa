#include "targetfullnewdriveform.h"

#include "backupapplication.h"
#include "filehelpers.h"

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
    BackupApplication *app = BackupApplication::instance();
    connect(retryPushButton, &QPushButton::clicked, app, &BackupApplication::backupNow);
    connect(cancelPushButton, &QPushButton::clicked, app, &BackupApplication::showNormalMode);
    // Computed once; Retry measures again.
    const quint64 shortfall = app->neededSpace() - app->freeSpace();
    sizeNeededTextLabel->setText(
        tr("The system needs %1 to complete the backup.").arg(formatSize(shortfall)));
}

void targetFullNewDriveForm::languageChange()
{
    retranslateUi(this);
}
