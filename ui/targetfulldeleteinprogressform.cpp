#include "targetfulldeleteinprogressform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"

targetFullDeleteInProgressForm::targetFullDeleteInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      deleteThread(ApplicationInterface::instance()->data()),
      cancelQuestion([this] { deleteThread.pause(); }, [this] { deleteThread.resume(); })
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
    if (e->type() == DeleteAdvanceEvent::eventType) {
        if (!handedOver)
            showProgress(*static_cast<DeleteAdvanceEvent *>(e));
        return true;
    }
    if (e->type() == DeleteDoneEvent::eventType) {
        if (!handedOver && !cancelQuestion.holdDone())
            finish();
        return true;
    }
    return tolvadialog::event(e);
}

void targetFullDeleteInProgressForm::showProgress(const DeleteAdvanceEvent &progress)
{
    currentFileTextLabel->setText(progress.fileName);
    // Totals measured before the deletion may be out of date.
    if (progress.percent >= 0 && progress.percent <= 100)
        deleteProgressBar->setValue(progress.percent);
}

void targetFullDeleteInProgressForm::askForCancel()
{
    const CancelQuestion::Answer answer =
        cancelQuestion.ask(tr("Are you sure you want to cancel?"));
    if (answer.cancel) {
        // Also opens the gate when the run had already ended; a done event
        // held back meanwhile is dropped.
        deleteThread.stop();
        handedOver = true;
        ApplicationInterface::instance()->showTargetFullDeleteMode();
    } else if (answer.doneHeld) {
        finish();
    }
}

void targetFullDeleteInProgressForm::finish()
{
    handedOver = true;
    ApplicationInterface::instance()->deleteComplete();
}

void targetFullDeleteInProgressForm::languageChange()
{
    retranslateUi(this);
    currentFileTextLabel->setText(QString());
}
