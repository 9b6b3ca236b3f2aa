#pragma once

#include "preparedeletethread.h"
#include "tolvadialog.h"
#include "ui_targetfullprepareform.h"

// Shown while the old backups on a full target are measured; hands over to
// the application's deleteNow() when the measurement is done.
class targetFullPrepareForm : public tolvadialog, public Ui::targetFullPrepareForm
{
    Q_OBJECT

public:
    explicit targetFullPrepareForm(QWidget *parent = nullptr, const char *name = nullptr);

    bool event(QEvent *e) override;

public slots:
    virtual void cancel();

protected slots:
    virtual void languageChange();

private:
    void init();

    // Its destructor stops and waits for a measurement still running.
    PrepareDeleteThread prepareThread;
    // Set once this page has called a mode slot; its deletion is deferred,
    // so a done event queued before then must not act.
    bool handedOver = false;
};
