#include "backupapplication.h"

#include "preparingform.h"
#include "volumes.h"

#include <QDir>

// The slots that choose the next page from the program's data. The space
// sums are compared as signed values: equal needed and free space is enough,
// and a sum lowered below zero by sources not sized counts as enough.

bool BackupApplication::targetAccessible() const
{
    // A mount folder left behind on the internal disk after its disk went
    // exists too; a backup must land on the external disk or nowhere.
    const QString &target = tables.targetPath();
    return !target.isEmpty() && QDir(target).exists() && isOnExternalDrive(target);
}

void BackupApplication::backupNow()
{
    // A deletion ending while the program ends leads here; no copy follows.
    if (endRequested)
        return;
    if (tables.sources().isEmpty()) {
        showMessage(tr("Please select at least one file you want to backup !"), AlertMode::OkOnly);
        return;
    }
    if (!targetAccessible()) {
        showMessage(tr("The target folder is not accessible!"), AlertMode::OkOnly);
        return;
    }
    if (tables.backupFolderName().isEmpty()) {
        showMessage(tr("Please select the name of the backup folder !"), AlertMode::OkOnly);
        return;
    }

    // The sizes count the blocks of the disk they were sized for: a target
    // on another kind of disk now (one disk unplugged, another in its
    // place) has the sources sized again first.
    if (DiskUsage::ofFolder(tables.targetPath()) != tables.sizedFor()) {
        sizeThread.stop();
        sizeThread.start();
    }

    preparingForm box;
    // The box waits only for a done event that is still to come and now
    // reaches it; one that went to the page before is not waited for.
    const bool cancelled = sizeThread.setReceiver(&box) && box.exec() == 0;
    // Nothing more may be posted to the box, which goes when this returns.
    sizeThread.setReceiver(nullptr);
    // Quit was confirmed, or an end signal came, while the box was open,
    // whether or not the sizing has ended meanwhile.
    if (endRequested)
        return;
    if (cancelled) {
        showNormalMode();
        return;
    }

    if (qint64(tables.missingSpace()) > 0)
        showPrepareDeleteMode();
    else
        showCopyInProgressMode();
}

void BackupApplication::deleteNow()
{
    // Summed unsigned, then read as signed: no overflow, the same bits.
    const qint64 missingAfterDeletion = qint64(tables.missingSpace(tables.selectedDeleteRooms()));
    if (!tables.deleteCandidates().isEmpty() && missingAfterDeletion <= 0)
        showTargetFullDeleteMode();
    else
        showTargetFullNewDriveMode();
}

void BackupApplication::deleteComplete()
{
    setQuitCommandEnabled(true);
    if (!tables.deleteErrors().isEmpty())
        showDeleteErrorMode();
    else
        backupNow();
}

void BackupApplication::backupComplete()
{
    setQuitCommandEnabled(true);
    appState = AppState::BackupFinished;
    if (!tables.copyErrors().isEmpty())
        showCompleteWithErrorsMode();
    else
        showCompleteSuccessMode();
}
