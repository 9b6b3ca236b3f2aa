#include "targetfulldeleteinprogressform.h"

#include "alertform.h"
#include "backupapplication.h"
#include "events.h"

targetFullDeleteInProgressForm::targetFullDeleteInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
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
        if (!handedOver)
            doneEventArrived();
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

void targetFullDeleteInProgressForm::doneEventArrived()
{
    if (questionOpen)
        doneHeldBack = true;
    else
        finish();
}

void targetFullDeleteInProgressForm::askForCancel()
{
    deleteThread.pause();
    if (userConfirmsCancel()) {
        // Also opens the gate when the run had already ended; a done event
        // held back meanwhile is dropped.
        deleteThread.stop();
        handedOver = true;
        BackupApplication::instance()->showTargetFullDeleteMode();
        return;
    }
    deleteThread.resume();
    if (std::exchange(doneHeldBack, false))
        finish();
}

bool targetFullDeleteInProgressForm::userConfirmsCancel()
{
    alertForm question;
    question.setAlert(tr("Are you sure you want to cancel?"), 1);
    questionOpen = true;
    const bool yes = question.exec() == 1;
    questionOpen = false;
    return yes;
}

void targetFullDeleteInProgressForm::finish()
{
    handedOver = true;
    BackupApplication::instance()->deleteComplete();
}

void targetFullDeleteInProgressForm::languageChange()
{
    retranslateUi(this);
    currentFileTextLabel->setText(QString());
}
