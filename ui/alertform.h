#pragma once

#include "tolvadialog.h"
#include "ui_alertform.h"

// The program's message box: a warning sign over a centred message, with
// OK (mode 0), Yes and No (mode 1) or Retry and Cancel (mode 2).
class alertForm : public tolvadialog, public Ui::alertForm
{
    Q_OBJECT

public:
    explicit alertForm(QWidget *parent = nullptr, const char *name = nullptr);

public slots:
    virtual void setAlert(const QString alert, int mode);

protected slots:
    virtual void languageChange();

protected:
    virtual void init();
};

class ApplicationInterface;

// Makes the core show its messages and questions in an alertForm.
void installAlertFormMessages(ApplicationInterface &application);
