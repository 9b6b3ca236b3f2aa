#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeleteform.h"

// Proposes the oldest backups for deletion: opening it makes the proposal the
// selection, and "Delete and Backup" deletes exactly the folders listed.
class targetFullDeleteForm : public tolvadialog, public Ui::targetFullDeleteForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteForm(QWidget *parent = nullptr, const char *name = nullptr);

    virtual void updateOldBackupsListView();

protected slots:
    virtual void languageChange();

private:
    void init();
};
