#pragma once

#include "filedeletethread.h"
#include "tolvadialog.h"
#include "ui_targetfulldeleteinprogressform.h"

class DeleteAdvanceEvent;

// Shows the deletion of the selected old backups; Cancel pauses it to ask,
// and the end hands over to the application's deleteComplete().
class targetFullDeleteInProgressForm : public tolvadialog, public Ui::targetFullDeleteInProgressForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteInProgressForm(QWidget *parent = nullptr, const char *name = nullptr);

    bool event(QEvent *e) override;

public slots:
    virtual void askForCancel();

protected slots:
    virtual void languageChange();

private:
    void init();
    void showProgress(const DeleteAdvanceEvent &progress);
    void doneEventArrived();
    bool userConfirmsCancel();
    void finish();

    // Its destructor stops the deletion, opens the pause gate and waits.
    FileDeleteThread deleteThread;

    // The cancel question holds back the done event until it is answered.
    bool questionOpen = false;
    bool doneHeldBack = false;
    // Set once this page has called a mode slot: later worker events do
    // nothing, however long the page stays.
    bool handedOver = false;
};
