#pragma once

#include "splashthread.h"
#include "tolvadialog.h"
#include "ui_splashform.h"

#include <QTimer>

// Greets the user for at least one second while the settings are loaded.
class splashForm : public tolvadialog, public Ui::splashForm
{
    Q_OBJECT

public:
    explicit splashForm(QWidget *parent = nullptr, const char *name = nullptr);
    ~splashForm() override;

    // Returns only once the settings are loaded and the one-second timer can
    // no longer fire, however its loop was ended.
    int exec();

public slots:
    virtual void oneSecondHasPassed();

protected slots:
    virtual void languageChange();

protected:
    // The box ends only when the settings are loaded, so neither Escape nor
    // a close request does anything.
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void init();

    SplashThread splashThread;
    QTimer oneSecondTimer;
};
