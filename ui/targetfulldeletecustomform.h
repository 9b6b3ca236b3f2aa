#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeletecustomform.h"

class targetFullDeleteCustomForm : public tolvadialog, public Ui::targetFullDeleteCustomForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteCustomForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
