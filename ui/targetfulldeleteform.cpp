#include "targetfulldeleteform.h"

#include "backupapplication.h"
#include "oldbackupslist.h"

targetFullDeleteForm::targetFullDeleteForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteForm::init()
{
    BackupApplication *app = BackupApplication::instance();
    connect(customizePushButton, &QPushButton::clicked, app,
            &BackupApplication::showTargetFullCustomMode);
    connect(deletePushButton, &QPushButton::clicked, app,
            &BackupApplication::showDeleteInProgressMode);
    connect(cancelPushButton, &QPushButton::clicked, app, &BackupApplication::showNormalMode);
    setUpOldBackupsList(oldBackupsListView);
    updateOldBackupsListView();
}

void targetFullDeleteForm::updateOldBackupsListView()
{
    // A choice made on the custom page is dropped: the proposal is the
    // selection again.
    QMap<QString, DeleteCandidate> &candidates = BackupApplication::instance()->deleteCandidates();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        it->selected = it->proposed;
        if (it->proposed)
            addOldBackupRow(oldBackupsListView, it.key(), it->size);
    }
    fitSizeColumn(oldBackupsListView);
}

void targetFullDeleteForm::languageChange()
{
    retranslateUi(this);
}
