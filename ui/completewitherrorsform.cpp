#include "completewitherrorsform.h"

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
}

void completeWithErrorsForm::languageChange()
{
    retranslateUi(this);
}
