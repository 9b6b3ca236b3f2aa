/*
 * Runs the thread that prepares the deletion candidates and hands over once: its done event stops
 * the thread and calls deleteNow(), and Cancel stops it and returns home. The handedOver flag
 * turns any later done event into a no-op.
 */
#include "targetfullprepareform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"

targetFullPrepareForm::targetFullPrepareForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      prepareThread(ApplicationInterface::instance()->data())
{
    if (!name)
        setObjectName(QStringLiteral("targetFullPrepareForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullPrepareForm::init()
{
    prepareThread.startFor(this);
}

bool targetFullPrepareForm::event(QEvent *e)
{
    if (e->type() != PrepareDeleteDoneEvent::eventType)
        return tolvadialog::event(e);
    if (!handedOver) {
        // deleteNow() reads the candidate table only after the thread ended.
        prepareThread.stop();
        handedOver = true;
        ApplicationInterface::instance()->deleteNow();
    }
    return true;
}

void targetFullPrepareForm::cancel()
{
    prepareThread.stop();
    // Set on Cancel too, so a done event already queued cannot start the deletion after the page
    // went home.
    handedOver = true;
    ApplicationInterface::instance()->showNormalMode();
}

void targetFullPrepareForm::languageChange()
{
    retranslateUi(this);
}
