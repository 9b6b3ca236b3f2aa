#include "targetfullnewdriveform.h"

targetFullNewDriveForm::targetFullNewDriveForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("targetFullNewDriveForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void targetFullNewDriveForm::init()
{
}

void targetFullNewDriveForm::languageChange()
{
    retranslateUi(this);
}
