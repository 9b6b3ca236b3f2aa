/*
 * Runs the deletion thread and shows its progress through a ProgressRun, given pause, resume and
 * stop closures over the thread and two exits: deleteComplete() when the deletion ends, and back
 * to the deletion proposal after Yes to the cancel question.
 */
#include "targetfulldeleteinprogressform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"

targetFullDeleteInProgressForm::targetFullDeleteInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      deleteThread(ApplicationInterface::instance()->data()),
      // While the question is open the deletion goes on to the gate before
      // its next file and waits there: after Yes it ends at once.
      run({[this] { deleteThread.pause(); }, [this] { deleteThread.resume(); },
           [this] {
               // stopped() follows right after stop(), so the hand-over to the proposal page
               // happens within the same call.
               deleteThread.stop();
               run.stopped();
           }},
          {[] { ApplicationInterface::instance()->deleteComplete(); },
           [] { ApplicationInterface::instance()->showTargetFullDeleteMode(); }})
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteInProgressForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteInProgressForm::init()
{
    deleteThread.startFor(this);
}

bool targetFullDeleteInProgressForm::event(QEvent *e)
{
    // Both worker event types are taken here, even after the hand-over, so neither reaches the
    // base class.
    if (run.handle<DeleteAdvanceEvent, DeleteDoneEvent>(e, currentFileTextLabel,
                                                        deleteProgressBar))
        return true;
    return tolvadialog::event(e);
}

void targetFullDeleteInProgressForm::askForCancel()
{
    run.askForCancel(tr("Are you sure you want to cancel?"));
}

void targetFullDeleteInProgressForm::languageChange()
{
    retranslateUi(this);
    // Cleared after retranslateUi so no text from the form design stays in the file label until
    // the next progress event.
    currentFileTextLabel->setText(QString());
}
