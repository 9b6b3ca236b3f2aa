/*
 * Shows the welcome box for at least one second while a thread loads the settings: the single-shot
 * precise timer accepts the dialog, but only after waiting for the thread. exec() and the
 * destructor both stop the timer and wait for the thread, so the thread is always waited for
 * before the box is gone.
 */
#include "splashform.h"

#include "applicationinterface.h"

#include <QCloseEvent>
#include <QKeyEvent>

splashForm::splashForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      splashThread(ApplicationInterface::instance()->data())
{
    if (!name)
        setObjectName(QStringLiteral("splashForm"));
    setScreenFont();
    setupUi(this);
    // Set after setupUi, which creates the label; only the welcome text gets 13 pixels.
    QFont welcomeFont = textLabel1->font();
    welcomeFont.setPixelSize(13);
    textLabel1->setFont(welcomeFont);
    finishScreen(QSize(300, 190));
    init();
}

splashForm::~splashForm()
{
    oneSecondTimer.stop();
    splashThread.wait();
}

void splashForm::init()
{
    connect(&oneSecondTimer, &QTimer::timeout, this, &splashForm::oneSecondHasPassed);
    oneSecondTimer.setSingleShot(true);
    // A precise timer: the box stays for at least the whole second.
    oneSecondTimer.setTimerType(Qt::PreciseTimer);
    oneSecondTimer.start(1000);
    splashThread.startFor(this);
}

void splashForm::oneSecondHasPassed()
{
    // The settings must be complete before start-up goes on.
    splashThread.wait();
    accept();
}

int splashForm::exec()
{
    const int r = tolvadialog::exec();
    oneSecondTimer.stop();
    splashThread.wait();
    return r;
}

void splashForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape)
        return;
    tolvadialog::keyPressEvent(e);
}

void splashForm::closeEvent(QCloseEvent *e)
{
    e->ignore();
}

void splashForm::languageChange()
{
    retranslateUi(this);
}
