#pragma once

#include "tolvadialog.h"
#include "ui_completewitherrorsform.h"

// The end of a backup in which some items failed; Check report lists them.
class completeWithErrorsForm : public tolvadialog, public Ui::completeWithErrorsForm
{
    Q_OBJECT

public:
    explicit completeWithErrorsForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
