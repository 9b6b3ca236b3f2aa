#pragma once

#include "tolvadialog.h"
#include "ui_mainform.h"

class mainForm : public tolvadialog, public Ui::mainForm
{
    Q_OBJECT

public:
    explicit mainForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
