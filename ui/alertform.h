#pragma once

#include "alertmode.h"
#include "tolvadialog.h"
#include "ui_alertform.h"

// The program's message box: a warning sign over a centred message, with
// OK, Yes and No, or Retry and Cancel, as its mode says.
class alertForm : public tolvadialog, public Ui::alertForm
{
    Q_OBJECT

public:
    explicit alertForm(QWidget *parent = nullptr, const char *name = nullptr);

public slots:
    virtual void setAlert(const QString alert, AlertMode mode);

protected slots:
    virtual void languageChange();

protected:
    virtual void init();
};

class ApplicationInterface;

// Makes the core show its messages and questions in an alertForm.
void installAlertFormMessages(ApplicationInterface &application);
