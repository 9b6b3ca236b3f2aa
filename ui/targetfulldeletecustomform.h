#pragma once

#include "tolvadialog.h"
#include "ui_targetfulldeletecustomform.h"

// Lets the user tick the old backups to delete; "Delete and Backup" only
// while the ticked folders free more than the space still missing.
class targetFullDeleteCustomForm : public tolvadialog, public Ui::targetFullDeleteCustomForm
{
    Q_OBJECT

public:
    explicit targetFullDeleteCustomForm(QWidget *parent = nullptr, const char *name = nullptr);

    virtual void updateOldBackupsListView();
    virtual void updateSpaceLabels();

public slots:
    virtual void itemClicked(QTreeWidgetItem *item);
    virtual void browse();

protected slots:
    virtual void languageChange();

private:
    void init();
};
