#pragma once

#include "tolvadialog.h"
#include "ui_backupinprogressform.h"

class backupInProgressForm : public tolvadialog, public Ui::backupInProgressForm
{
    Q_OBJECT

public:
    explicit backupInProgressForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
