/*
 * Builds the screen shown after a backup that copied every item; the quit button, its only action,
 * is wired to the application's quit step.
 */
#include "completesuccessform.h"

#include "applicationinterface.h"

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
    connectStep(quitPushButton, this, &ApplicationInterface::quit);
}

void completeSuccessForm::languageChange()
{
    retranslateUi(this);
}
