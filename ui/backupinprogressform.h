#pragma once

#include "filecopythread.h"
#include "progressrun.h"
#include "tolvadialog.h"
#include "ui_backupinprogressform.h"

// Shows the copy of one backup as it runs: the file being copied and how far
// the whole copy got. Cancel asks first; the end of the copy hands over to
// the application, which shows how it went.
class backupInProgressForm : public tolvadialog, public Ui::backupInProgressForm
{
    Q_OBJECT

public:
    explicit backupInProgressForm(QWidget *parent = nullptr, const char *name = nullptr);
    ~backupInProgressForm() override;

    bool event(QEvent *e) override;

public slots:
    virtual void askForCancel();

protected slots:
    virtual void languageChange();

private:
    void init();

    FileCopyThread copyThread;
    ProgressRun run;
};
