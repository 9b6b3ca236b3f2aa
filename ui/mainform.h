#pragma once

#include "tolvadialog.h"
#include "ui_mainform.h"

// The home page: what is backed up, where to and under which name, with OK,
// Customize and Quit. It shows the data of the moment it was created.
class mainForm : public tolvadialog, public Ui::mainForm
{
    Q_OBJECT

public:
    explicit mainForm(QWidget *parent = nullptr, const char *name = nullptr);

    bool event(QEvent *e) override;

protected slots:
    virtual void languageChange();

private:
    void init();
    void showSources();
};
