#pragma once

#include "cancelquestion.h"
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
    void finish();

    // Its destructor stops the deletion, opens the pause gate and waits.
    FileDeleteThread deleteThread;
    CancelQuestion cancelQuestion;
    // Set once this page has called a mode slot: later worker events do
    // nothing, however long the page stays.
    bool handedOver = false;
};
