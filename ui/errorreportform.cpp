/*
 * Shows the items the backup failed to copy, one per row, taken from the keys of the data's
 * copy-error map, with the message stored for the selected row in the label beneath. The
 * constructor sets up sorting before init fills the list. Init then selects the first row and
 * shows its message. Back returns to the completion screen.
 */
#include "errorreportform.h"

#include "applicationinterface.h"
#include "backupdata.h"

#include <QHeaderView>

errorReportForm::errorReportForm(QWidget *parent, const char *name)
    : tolvadialog(parent, name)
{
    if (!name)
        setObjectName(QStringLiteral("errorReportForm"));
    setScreenFont();
    setupUi(this);
    // Sorted ascending on its one column, which the user cannot change.
    copyErrorFileListView->setSortingEnabled(true);
    copyErrorFileListView->sortByColumn(0, Qt::AscendingOrder);
    copyErrorFileListView->header()->setSectionsClickable(false);
    finishScreen(QSize(490, 400));
    init();
}

void errorReportForm::init()
{
    connectStep(backPushButton, this, &ApplicationInterface::showCompleteWithErrorsMode);
    QHeaderView *header = copyErrorFileListView->header();
    header->hide();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 400);
    updateErrorListView();
    // After sorting, row 0 is the alphabetically first item; with no errors it is null, which
    // displayErrorDescription ignores, so the label keeps the text the form gave it.
    QTreeWidgetItem *first = copyErrorFileListView->topLevelItem(0);
    copyErrorFileListView->setCurrentItem(first);
    displayErrorDescription(first);
}

void errorReportForm::updateErrorListView()
{
    const QMap<QString, QString> &errors = ApplicationInterface::instance()->data().copyErrors();
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        new QTreeWidgetItem(copyErrorFileListView, QStringList(it.key()));
}

void errorReportForm::displayErrorDescription(QTreeWidgetItem *theErrorItem)
{
    if (!theErrorItem)
        return;
    // Looks the message up again by the row's text, so a text that is no key of the map shows an
    // empty message.
    errorDescriptionTextLabel->setText(
        ApplicationInterface::instance()->data().copyErrors().value(theErrorItem->text(0)));
}

void errorReportForm::languageChange()
{
    retranslateUi(this);
}
