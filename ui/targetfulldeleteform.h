#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeleteform.h"

class targetFullDeleteForm : public tolvadialog, public Ui::targetFullDeleteForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
