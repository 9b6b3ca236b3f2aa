/*
 * Lists, one row each, the paths the deletion could not remove, read once from the application
 * data when the page is built; Delete runs the deletion step again and Quit ends the application.
 */
#include "targetfulldeleteerrorform.h"

#include "applicationinterface.h"
#include "backupdata.h"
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
    connectStep(deletePushButton, this, &ApplicationInterface::showDeleteInProgressMode);
    connectStep(quitPushButton, this, &ApplicationInterface::quit);
    setUpListView(deleteErrorFileListView);
    // A longer path is cut at the column's edge.
    deleteErrorFileListView->setColumnWidth(0, 400);
    updateDeleteErrorFileListView();
}

void targetFullDeleteErrorForm::updateDeleteErrorFileListView()
{
    const QStringList &paths = ApplicationInterface::instance()->data().deleteErrors();
    // Rows sort by path under the shared ascending sort, whatever order the errors were recorded
    // in; an empty list leaves the view empty.
    for (const QString &path : paths)
        new QTreeWidgetItem(deleteErrorFileListView, QStringList{path});
}

void targetFullDeleteErrorForm::languageChange()
{
    retranslateUi(this);
}
