#pragma once

#include "tolvadialog.h"
#include "ui_targetfullnewdriveform.h"

class targetFullNewDriveForm : public tolvadialog, public Ui::targetFullNewDriveForm
{
    Q_OBJECT

public:
    explicit targetFullNewDriveForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
