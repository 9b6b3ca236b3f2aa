/*
 * Plays a small arrow animation on a 100 ms timer while the sources are sized; the sizing's done
 * event accepts the dialog and Cancel rejects it. The form owns the timer and deletes it in
 * destroy(), which the destructor calls.
 */
#include "preparingform.h"

#include "events.h"

#include <QTimer>

preparingForm::preparingForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("preparingForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(300, 190));
    init();
}

preparingForm::~preparingForm()
{
    destroy();
}

void preparingForm::init()
{
    animationStep = 0;
    animationTimer = new QTimer(this);
    animationTimer->setObjectName(QStringLiteral("animationTimer"));
    connect(animationTimer, &QTimer::timeout, this, &preparingForm::advanceAnimation);
    animationTimer->start(100);
}

void preparingForm::destroy()
{
    // Nulled so that a second call deletes nothing.
    delete animationTimer;
    animationTimer = nullptr;
}

void preparingForm::advanceAnimation()
{
    // The arrows grow from the left, 10 pixels a step; a label is never
    // narrower than one pixel.
    animationPixmapLabel->resize(qMax(1, animationStep * 10 - 2), 16);
    // After step 6 the counter wraps to 0, so one cycle is seven ticks, 700 ms.
    if (++animationStep > 6)
        animationStep = 0;
}

void preparingForm::cancel()
{
    reject();
}

bool preparingForm::event(QEvent *e)
{
    if (e->type() == SourceSizeDoneEvent::eventType) {
        accept();
        return true;
    }
    return tolvadialog::event(e);
}

void preparingForm::languageChange()
{
    retranslateUi(this);
}
