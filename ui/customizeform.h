#pragma once

#include "tolvadialog.h"
#include "ui_customizeform.h"

// The set-up page: the sources with their sizes, the target folder and the
// name part of the backup folders. Every change goes straight to the
// application object, which keeps the data.
class customizeForm : public tolvadialog, public Ui::customizeForm
{
    Q_OBJECT

public:
    explicit customizeForm(QWidget *parent = nullptr, const char *name = nullptr);

    bool event(QEvent *e) override;

public slots:
    virtual void addSourceFile();
    virtual void removeSourceFile();
    virtual void changeTargetFolder();
    virtual void changeTargetFolderName();
    virtual void updateRemoveButton();
    virtual void updateSourceFoldersListView();

protected slots:
    virtual void languageChange();

private:
    void init();
    void setUpSourceList();
    void showTargetPath();
    void widenSizeColumn();
};
