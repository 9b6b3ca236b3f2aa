#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeleteerrorform.h"

// Lists what the deletion could not remove; "Delete and Backup" runs the
// deletion again once the user has dealt with it.
class targetFullDeleteErrorForm : public tolvadialog, public Ui::targetFullDeleteErrorForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteErrorForm(QWidget *parent = nullptr, const char *name = nullptr);

public slots:
    virtual void updateDeleteErrorFileListView();

protected slots:
    virtual void languageChange();

private:
    void init();
};
