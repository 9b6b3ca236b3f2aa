/*
 * Builds the no-drive dialog and maps its buttons onto the dialog result: Retry accepts, giving 1,
 * and Cancel rejects, giving 0.
 */
#include "nodriveform.h"

nodriveForm::nodriveForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("nodriveForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(400, 190));
    init();
}

void nodriveForm::init()
{
    connect(cancelPushButton, &QPushButton::clicked, this, &tolvadialog::reject);
    connect(retryPushButton, &QPushButton::clicked, this, &tolvadialog::accept);
}

void nodriveForm::languageChange()
{
    retranslateUi(this);
}
