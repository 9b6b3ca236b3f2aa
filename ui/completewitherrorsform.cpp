#include "completewitherrorsform.h"

#include "backupapplication.h"

completeWithErrorsForm::completeWithErrorsForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("completeWithErrorsForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void completeWithErrorsForm::init()
{
    BackupApplication *application = BackupApplication::instance();
    connect(quitPushButton, &QPushButton::clicked, application, &BackupApplication::quit);
    connect(checkReportPushButton, &QPushButton::clicked, application,
            &BackupApplication::showErrorReportMode);
}

void completeWithErrorsForm::languageChange()
{
    retranslateUi(this);
}
