#include "targetfullprepareform.h"

targetFullPrepareForm::targetFullPrepareForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullPrepareForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullPrepareForm::init()
{
}

void targetFullPrepareForm::languageChange()
{
    retranslateUi(this);
}
