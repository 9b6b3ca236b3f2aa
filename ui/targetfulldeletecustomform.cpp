/*
 * Lets the user choose which old backups to delete: each candidate in the application's table
 * becomes a checkable row ticked as its selected flag says, and changing a tick writes the flag
 * back and refreshes the space labels. The shared table is changed in place, so the deletion step
 * that Delete opens sees what is ticked here; Back and Cancel go to other application steps.
 */
#include "targetfulldeletecustomform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "folderwindow.h"
#include "oldbackupslist.h"
#include "sizetext.h"

targetFullDeleteCustomForm::targetFullDeleteCustomForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteCustomForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteCustomForm::init()
{
    connectStep(backPushButton, this, &ApplicationInterface::showTargetFullDeleteMode);
    connectStep(deletePushButton, this, &ApplicationInterface::showDeleteInProgressMode);
    connectStep(cancelPushButton, this, &ApplicationInterface::showNormalMode);
    setUpOldBackupsList(oldBackupsListView);
    updateOldBackupsListView();
    updateSpaceLabels();
}

void targetFullDeleteCustomForm::updateOldBackupsListView()
{
    const QMap<QString, DeleteCandidate> &candidates =
        ApplicationInterface::instance()->data().deleteCandidates();
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        QTreeWidgetItem *row = addOldBackupRow(oldBackupsListView, it.key(), it->size);
        // Rows are made checkable by hand; the shared list setup does not do it.
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, it->selected ? Qt::Checked : Qt::Unchecked);
    }
    fitSizeColumn(oldBackupsListView);
}

void targetFullDeleteCustomForm::updateSpaceLabels()
{
    const ApplicationInterface *app = ApplicationInterface::instance();
    const quint64 total = app->data().selectedDeleteSize();
    // Read anew each time: the free space may have changed meanwhile.
    const quint64 need = app->data().missingSpace();
    spaceToFreeTextLabel->setText(formatSize(need));
    freedSpaceTextLabel->setText(formatSize(total));
    // Strictly more: freeing exactly the missing space is not enough here.
    // On Btrfs each room must be made large enough by what the ticked
    // folders free there.
    deletePushButton->setEnabled(qint64(app->data().missingSpace(app->data().selectedDeleteRooms())) < 0);
}

void targetFullDeleteCustomForm::itemClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QMap<QString, DeleteCandidate> &candidates = ApplicationInterface::instance()->data().deleteCandidates();
    // Rows are matched to candidates by their name text; a row with no candidate is ignored.
    const auto candidate = candidates.find(item->text(0));
    if (candidate == candidates.end())
        return;
    // The row's tick is compared with the stored flag, so only a real change rewrites it and
    // refreshes the labels.
    const bool ticked = item->checkState(0) == Qt::Checked;
    // A click beside the box toggles nothing.
    if (ticked == candidate->selected)
        return;
    candidate->selected = ticked;
    updateSpaceLabels();
}

void targetFullDeleteCustomForm::browse()
{
    showFolderWindow(ApplicationInterface::instance()->data().targetPath());
    // Once the target folder is shown, the page goes back to the home page.
    ApplicationInterface::instance()->showNormalMode();
}

void targetFullDeleteCustomForm::languageChange()
{
    retranslateUi(this);
}
