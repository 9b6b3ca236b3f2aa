#include "targetfulldeletecustomform.h"

targetFullDeleteCustomForm::targetFullDeleteCustomForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteCustomForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteCustomForm::init()
{
}

void targetFullDeleteCustomForm::languageChange()
{
    retranslateUi(this);
}
