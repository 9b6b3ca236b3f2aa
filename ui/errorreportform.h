#pragma once

#include "tolvadialog.h"
#include "ui_errorreportform.h"

// Lists every item that the backup failed to copy and shows the message of
// the one selected.
class errorReportForm : public tolvadialog, public Ui::errorReportForm
{
    Q_OBJECT

public:
    explicit errorReportForm(QWidget *parent = nullptr, const char *name = nullptr);

public slots:
    virtual void updateErrorListView();
    virtual void displayErrorDescription(QTreeWidgetItem *theErrorItem);

protected slots:
    virtual void languageChange();

private:
    void init();
};
