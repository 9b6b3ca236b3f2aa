#include "targetfulldeleteform.h"

targetFullDeleteForm::targetFullDeleteForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullDeleteForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullDeleteForm::init()
{
}

void targetFullDeleteForm::languageChange()
{
    retranslateUi(this);
}
