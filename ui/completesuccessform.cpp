#include "completesuccessform.h"

#include "backupapplication.h"

completeSuccessForm::completeSuccessForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("completeSuccessForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void completeSuccessForm::init()
{
    connect(quitPushButton, &QPushButton::clicked, BackupApplication::instance(),
            &BackupApplication::quit);
}

void completeSuccessForm::languageChange()
{
    retranslateUi(this);
}
