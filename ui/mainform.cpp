#include "mainform.h"

mainForm::mainForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("mainForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void mainForm::init()
{
}

void mainForm::languageChange()
{
    retranslateUi(this);
}
