#pragma once

#include "tolvadialog.h"
#include "ui_completesuccessform.h"

// The end of a backup in which every item was copied.
class completeSuccessForm : public tolvadialog, public Ui::completeSuccessForm
{
    Q_OBJECT

public:
    explicit completeSuccessForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
