#pragma once

#include "tolvadialog.h"
#include "ui_errorreportform.h"

class errorReportForm : public tolvadialog, public Ui::errorReportForm
{
    Q_OBJECT

public:
    explicit errorReportForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
