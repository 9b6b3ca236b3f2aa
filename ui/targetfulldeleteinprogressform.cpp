#include "targetfulldeleteinprogressform.h"

targetFullDeleteInProgressForm::targetFullDeleteInProgressForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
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
}

void targetFullDeleteInProgressForm::languageChange()
{
    retranslateUi(this);
}
