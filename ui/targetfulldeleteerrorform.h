#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeleteerrorform.h"

class targetFullDeleteErrorForm : public tolvadialog, public Ui::targetFullDeleteErrorForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteErrorForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
