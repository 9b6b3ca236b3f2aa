#pragma once

#include "tolvadialog.h"
#include "ui_preparingform.h"

class QTimer;

// Waits, with a small arrow animation, for the sizing of the sources: closes
// with 1 when the sizing is done, with 0 on Cancel.
class preparingForm : public tolvadialog, public Ui::preparingForm
{
    Q_OBJECT

public:
    explicit preparingForm(QWidget *parent = nullptr, const char *name = nullptr);
    ~preparingForm() override;

    bool event(QEvent *e) override;

public slots:
    virtual void advanceAnimation();
    virtual void cancel();

protected slots:
    virtual void languageChange();

private:
    void init();
    void destroy();

    int animationStep = 0;
    QTimer *animationTimer = nullptr;
};
