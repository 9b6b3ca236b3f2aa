#include "targetfulldeleteerrorform.h"

#include "backupapplication.h"
#include "listviewdefaults.h"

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
    BackupApplication *app = BackupApplication::instance();
    connect(deletePushButton, &QPushButton::clicked, app,
            &BackupApplication::showDeleteInProgressMode);
    connect(quitPushButton, &QPushButton::clicked, app, &BackupApplication::quit);
    setUpListView(deleteErrorFileListView);
    // A longer path is cut at the column's edge.
    deleteErrorFileListView->setColumnWidth(0, 400);
    updateDeleteErrorFileListView();
}

void targetFullDeleteErrorForm::updateDeleteErrorFileListView()
{
    const QStringList &paths = BackupApplication::instance()->deleteErrors();
    for (const QString &path : paths)
        new QTreeWidgetItem(deleteErrorFileListView, QStringList{path});
}

void targetFullDeleteErrorForm::languageChange()
{
    retranslateUi(this);
}
