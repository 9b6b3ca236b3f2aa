#include "targetfulldeleteerrorform.h"

targetFullDeleteErrorForm::targetFullDeleteErrorForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteErrorForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteErrorForm::init()
{
}

void targetFullDeleteErrorForm::languageChange()
{
    retranslateUi(this);
}
