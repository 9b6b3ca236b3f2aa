/*
 * Shows the proposed old backups and resets the shared candidate table so that exactly those are
 * selected; Customize opens the ticking page, Delete starts the deletion and Cancel returns home.
 */
#include "targetfulldeleteform.h"

#include "applicationinterface.h"
#include "backupdata.h"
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
    connectStep(customizePushButton, this, &ApplicationInterface::showTargetFullCustomMode);
    connectStep(deletePushButton, this, &ApplicationInterface::showDeleteInProgressMode);
    connectStep(cancelPushButton, this, &ApplicationInterface::showNormalMode);
    setUpOldBackupsList(oldBackupsListView);
    updateOldBackupsListView();
}

void targetFullDeleteForm::updateOldBackupsListView()
{
    // A choice made on the custom page is dropped: the proposal is the
    // selection again.
    QMap<QString, DeleteCandidate> &candidates = ApplicationInterface::instance()->data().deleteCandidates();
    // Every candidate is rewritten, not only the proposed ones, so a folder ticked on the custom
    // page but not proposed is unselected again; only proposed folders get a row, so the list
    // matches what Delete removes.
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
