#include "backupinprogressform.h"

backupInProgressForm::backupInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("backupInProgressForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void backupInProgressForm::init()
{
}

void backupInProgressForm::languageChange()
{
    retranslateUi(this);
}
