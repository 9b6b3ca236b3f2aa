/*
 * Builds the program's message box and offers it to the core. The constructor loads the form at
 * 400 by 190; setAlert puts in the text, shows the buttons for the mode and ties them to accept or
 * reject, so it must come before exec. installAlertFormMessages shows each core message in a new
 * modal box.
 */
#include "alertform.h"

#include "applicationinterface.h"

#include <QDebug>

alertForm::alertForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("alertForm"));
    setScreenFont();
    setupUi(this);
    finishScreen(QSize(400, 190));
    init();
}

void alertForm::init()
{
}

void alertForm::languageChange()
{
    retranslateUi(this);
}

void alertForm::setAlert(const QString alert, AlertMode mode)
{
    alertTextLabel->setText(alert);
    switch (mode) {
    case AlertMode::OkOnly:
        okPushButton->show();
        noPushButton->hide();
        yesPushButton->hide();
        okPushButton->setDefault(true);
        break;
    case AlertMode::YesNo:
    case AlertMode::RetryCancel:
        okPushButton->hide();
        noPushButton->show();
        yesPushButton->show();
        // No is the default, so Enter alone does not confirm a question.
        noPushButton->setDefault(true);
        // RetryCancel reuses the Yes/No pair: Retry accepts and Cancel rejects.
        if (mode == AlertMode::RetryCancel) {
            noPushButton->setText(tr("Cancel"));
            yesPushButton->setText(tr("Retry"));
        }
        break;
    // An unknown mode is only logged; the buttons stay as they were and are still connected below.
    default:
        qDebug("SetAlert::wrong param");
    }
    // Unique, so that a second call does not answer one click twice.
    connect(okPushButton, &QPushButton::clicked, this, &tolvadialog::accept, Qt::UniqueConnection);
    connect(yesPushButton, &QPushButton::clicked, this, &tolvadialog::accept, Qt::UniqueConnection);
    connect(noPushButton, &QPushButton::clicked, this, &tolvadialog::reject, Qt::UniqueConnection);
}

void installAlertFormMessages(ApplicationInterface &application)
{
    application.setMessagePresenter([](const QString &text, AlertMode mode) {
        alertForm box;
        box.setAlert(text, mode);
        // exec gives 1 after accept and 0 after reject, which is what the presenter must return.
        return box.exec();
    });
}
