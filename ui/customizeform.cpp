#include "customizeform.h"

customizeForm::customizeForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("customizeForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void customizeForm::init()
{
}

void customizeForm::languageChange()
{
    retranslateUi(this);
}
