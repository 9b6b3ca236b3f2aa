#include "errorreportform.h"

errorReportForm::errorReportForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("errorReportForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(490, 400));
    init();
}

void errorReportForm::init()
{
}

void errorReportForm::languageChange()
{
    retranslateUi(this);
}
