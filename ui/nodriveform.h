#pragma once

#include "tolvadialog.h"
#include "ui_nodriveform.h"

// Asks for an external disk at start-up: Retry (1) or Cancel (0).
class nodriveForm : public tolvadialog, public Ui::nodriveForm
{
    Q_OBJECT

public:
    explicit nodriveForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
