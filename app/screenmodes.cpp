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

template <class Page>
void BackupApplication::showMode(SizingReceiver sizing)
{
    // While the loops unwind after the end of the program was asked for,
    // their callers still go on to the next page; none is made.
    if (endRequested)
        return;
    showPage(new Page, sizing);
}

void BackupApplication::showNormalMode()
{
    setQuitCommandEnabled(true);
    showMode<mainForm>(SizingReceiver::Yes);
}

void BackupApplication::showCustomizeMode()
{
    showMode<customizeForm>(SizingReceiver::Yes);
}

void BackupApplication::showPrepareDeleteMode()
{
    showMode<targetFullPrepareForm>(SizingReceiver::No);
}

void BackupApplication::showTargetFullDeleteMode()
{
    setQuitCommandEnabled(true);
    showMode<targetFullDeleteForm>(SizingReceiver::No);
}

void BackupApplication::showTargetFullNewDriveMode()
{
    showMode<targetFullNewDriveForm>(SizingReceiver::No);
}

void BackupApplication::showTargetFullCustomMode()
{
    showMode<targetFullDeleteCustomForm>(SizingReceiver::No);
}

void BackupApplication::showDeleteInProgressMode()
{
    setQuitCommandEnabled(false);
    showMode<targetFullDeleteInProgressForm>(SizingReceiver::No);
}

void BackupApplication::showDeleteErrorMode()
{
    showMode<targetFullDeleteErrorForm>(SizingReceiver::No);
}

void BackupApplication::showCopyInProgressMode()
{
    setQuitCommandEnabled(false);
    showMode<backupInProgressForm>(SizingReceiver::No);
}

void BackupApplication::showCompleteSuccessMode()
{
    showMode<completeSuccessForm>(SizingReceiver::No);
}

void BackupApplication::showCompleteWithErrorsMode()
{
    showMode<completeWithErrorsForm>(SizingReceiver::No);
}

void BackupApplication::showErrorReportMode()
{
    showMode<errorReportForm>(SizingReceiver::No);
}
