#pragma once

#include "tolvadialog.h"
#include "ui_targetfullprepareform.h"

class targetFullPrepareForm : public tolvadialog, public Ui::targetFullPrepareForm
{
    Q_OBJECT

public:
    explicit targetFullPrepareForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
