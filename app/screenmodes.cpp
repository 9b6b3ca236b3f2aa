#include "backupapplication.h"

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "customizeform.h"
#include "errorreportform.h"
#include "events.h"
#include "mainform.h"
#include "targetfulldeletecustomform.h"
#include "targetfulldeleteerrorform.h"
#include "targetfulldeleteform.h"
#include "targetfulldeleteinprogressform.h"
#include "targetfullnewdriveform.h"
#include "targetfullprepareform.h"

// The pages replace one another here. The page being replaced is very often
// the caller (its button or its event handler led here), so it is hidden at
// once and deleted only once control is back in the event loop.
void BackupApplication::showPage(QWidget *page, SizingReceiver sizing)
{
    // A page that shows no sources takes no sizing events; the page it
    // replaces may have been their receiver and is about to go.
    sizeThread.setReceiver(sizing == SizingReceiver::Yes ? page : nullptr);
    // The page read the source table before it became the receiver; a size
    // stored in between was announced to the page before it, so the new
    // page is told once itself.
    if (sizing == SizingReceiver::Yes)
        QCoreApplication::postEvent(page, new SourceSizeAdvanceEvent);
    page->show();
    QWidget *previous = std::exchange(currentForm, page);
    if (previous) {
        retiredPages.insert(previous);
        previous->hide();
        previous->deleteLater();
        // Hiding the page that had the keyboard gave it to nobody.
        page->activateWindow();
    }
}

void BackupApplication::showNormalMode()
{
    setQuitCommandEnabled(true);
    showPage(new mainForm, SizingReceiver::Yes);
}

void BackupApplication::showCustomizeMode()
{
    showPage(new customizeForm, SizingReceiver::Yes);
}

void BackupApplication::showPrepareDeleteMode()
{
    showPage(new targetFullPrepareForm, SizingReceiver::No);
}

void BackupApplication::showTargetFullDeleteMode()
{
    setQuitCommandEnabled(true);
    showPage(new targetFullDeleteForm, SizingReceiver::No);
}

void BackupApplication::showTargetFullNewDriveMode()
{
    showPage(new targetFullNewDriveForm, SizingReceiver::No);
}

void BackupApplication::showTargetFullCustomMode()
{
    showPage(new targetFullDeleteCustomForm, SizingReceiver::No);
}

void BackupApplication::showDeleteInProgressMode()
{
    setQuitCommandEnabled(false);
    showPage(new targetFullDeleteInProgressForm, SizingReceiver::No);
}

void BackupApplication::showDeleteErrorMode()
{
    showPage(new targetFullDeleteErrorForm, SizingReceiver::No);
}

void BackupApplication::showCopyInProgressMode()
{
    setQuitCommandEnabled(false);
    showPage(new backupInProgressForm, SizingReceiver::No);
}

void BackupApplication::showCompleteSuccessMode()
{
    showPage(new completeSuccessForm, SizingReceiver::No);
}

void BackupApplication::showCompleteWithErrorsMode()
{
    showPage(new completeWithErrorsForm, SizingReceiver::No);
}

void BackupApplication::showErrorReportMode()
{
    showPage(new errorReportForm, SizingReceiver::No);
}
