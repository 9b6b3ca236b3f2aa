#pragma once

#include "filedeletethread.h"
#include "progressrun.h"
#include "tolvadialog.h"
#include "ui_targetfulldeleteinprogressform.h"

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

    // Its destructor stops the deletion, opens the pause gate and waits.
    FileDeleteThread deleteThread;
    ProgressRun run;
};
