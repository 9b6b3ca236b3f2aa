#include "backupinprogressform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "events.h"

backupInProgressForm::backupInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      copyThread(ApplicationInterface::instance()->data()),
      // The stop waits for the flush in progress and removes the backup
      // folder, which may take seconds: the worker does both, and the main
      // page comes once they are done.
      run({[this] { copyThread.pause(); }, [this] { copyThread.resume(); },
           [this] { copyThread.cancelLater(); }},
          {[] { ApplicationInterface::instance()->backupComplete(); },
           [] { ApplicationInterface::instance()->showNormalMode(); }})
{
    if (!name)
        setObjectName(QStringLiteral("backupInProgressForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    connect(&copyThread, &FileCopyThread::cancelled, this, [this] { run.stopped(); });
    init();
}

backupInProgressForm::~backupInProgressForm()
{
    // Destroyed while the copy still runs (the program ends): a half-made
    // backup must not look like a backup, so it goes as after a cancel. A
    // cancel under way is waited for, here or by the worker's destructor.
    if (!run.handedOver() && copyThread.isRunning())
        copyThread.cancel();
}

void backupInProgressForm::init()
{
    copyThread.startFor(this);
}

void backupInProgressForm::askForCancel()
{
    run.askForCancel(tr("Are you sure you want to cancel?"));
}

bool backupInProgressForm::event(QEvent *e)
{
    if (run.handle<BackupThreadCopyAdvanceEvent, BackupThreadCopyDoneEvent>(
            e, currentFileTextLabel, copyProgressBar))
        return true;
    return tolvadialog::event(e);
}

void backupInProgressForm::languageChange()
{
    retranslateUi(this);
    currentFileTextLabel->setText(QString());
}
