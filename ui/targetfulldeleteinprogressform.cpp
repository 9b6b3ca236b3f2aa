#include "targetfulldeleteinprogressform.h"

#include "backupapplication.h"
#include "events.h"

targetFullDeleteInProgressForm::targetFullDeleteInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name),
      run({[this] { deleteThread.pause(); }, [this] { deleteThread.resume(); },
           [this] { deleteThread.stop(); }},
          {[] { BackupApplication::instance()->deleteComplete(); },
           [] { BackupApplication::instance()->showTargetFullDeleteMode(); }})
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteInProgressForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteInProgressForm::init()
{
    deleteThread.startFor(this);
}

bool targetFullDeleteInProgressForm::event(QEvent *e)
{
    if (run.handle<DeleteAdvanceEvent, DeleteDoneEvent>(e, currentFileTextLabel,
                                                        deleteProgressBar))
        return true;
    return tolvadialog::event(e);
}

void targetFullDeleteInProgressForm::askForCancel()
{
    run.askForCancel(tr("Are you sure you want to cancel?"));
}

void targetFullDeleteInProgressForm::languageChange()
{
    retranslateUi(this);
    currentFileTextLabel->setText(QString());
}
