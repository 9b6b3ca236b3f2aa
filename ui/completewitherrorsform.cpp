/*
 * Builds the screen shown after a backup in which some items failed: the quit button is wired to
 * the application's quit step, and Check report to its error-report mode.
 */
#include "completewitherrorsform.h"

#include "applicationinterface.h"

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
    connectStep(quitPushButton, this, &ApplicationInterface::quit);
    connectStep(checkReportPushButton, this, &ApplicationInterface::showErrorReportMode);
}

void completeWithErrorsForm::languageChange()
{
    retranslateUi(this);
}
