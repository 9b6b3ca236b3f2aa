#include "backupinprogressform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"

backupInProgressForm::backupInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      copyThread(ApplicationInterface::instance()->data()),
      cancelQuestion([this] { copyThread.pause(); }, [this] { copyThread.resume(); })
{
    if (!name)
        setObjectName(QStringLiteral("backupInProgressForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

backupInProgressForm::~backupInProgressForm()
{
    // Destroyed while the copy still runs (the program ends): a half-made
    // backup must not look like a backup, so it goes as after a cancel.
    if (!handedOver && copyThread.isRunning())
        copyThread.cancel();
}

void backupInProgressForm::init()
{
    copyThread.startFor(this);
}

void backupInProgressForm::askForCancel()
{
    const CancelQuestion::Answer answer =
        cancelQuestion.ask(tr("Are you sure you want to cancel?"));
    if (answer.cancel) {
        copyThread.cancel();
        handedOver = true;
        ApplicationInterface::instance()->showNormalMode();
    } else if (answer.doneHeld) {
        finishBackup();
    }
}

void backupInProgressForm::finishBackup()
{
    handedOver = true;
    ApplicationInterface::instance()->backupComplete();
}

void backupInProgressForm::showProgress(const BackupThreadCopyAdvanceEvent &progress)
{
    currentFileTextLabel->setText(progress.fileName);
    // A value outside 0 to 100 leaves the bar as it was.
    copyProgressBar->setValue(progress.percent);
}


bool backupInProgressForm::event(QEvent *e)
{
    if (e->type() == BackupThreadCopyAdvanceEvent::eventType) {
        if (!handedOver)
            showProgress(*static_cast<BackupThreadCopyAdvanceEvent *>(e));
        return true;
    }
    if (e->type() == BackupThreadCopyDoneEvent::eventType) {
        if (!handedOver && !cancelQuestion.holdDone())
            finishBackup();
        return true;
    }
    return tolvadialog::event(e);
}

void backupInProgressForm::languageChange()
{
    retranslateUi(this);
    currentFileTextLabel->setText(QString());
}
