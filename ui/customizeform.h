#pragma once

#include "tolvadialog.h"
#include "ui_customizeform.h"

class customizeForm : public tolvadialog, public Ui::customizeForm
{
    Q_OBJECT

public:
    explicit customizeForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
