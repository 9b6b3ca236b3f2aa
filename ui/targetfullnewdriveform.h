#pragma once

#include "tolvadialog.h"
#include "ui_targetfullnewdriveform.h"

// Shown when even deleting every old backup would not make room: says how
// much is missing and offers Retry once the user has made room.
class targetFullNewDriveForm : public tolvadialog, public Ui::targetFullNewDriveForm
{
    Q_OBJECT

public:
    explicit targetFullNewDriveForm(QWidget *parent = nullptr, const char *name = nullptr);

protected slots:
    virtual void languageChange();

private:
    void init();
};
