#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeleteinprogressform.h"

class targetFullDeleteInProgressForm : public tolvadialog, public Ui::targetFullDeleteInProgressForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteInProgressForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
