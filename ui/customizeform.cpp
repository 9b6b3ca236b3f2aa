#include "customizeform.h"

#include "applicationinterface.h"
#include "backupdata.h"
#include "choosers.h"
#include "events.h"
#include "sizetext.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>

namespace {

enum SourceColumn { FileColumn, SizeColumn };

} // namespace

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
    ApplicationInterface *application = ApplicationInterface::instance();
    connectStep(backupNowPushButton, this, &ApplicationInterface::backupNow);
    connectStep(normalPushButton, this, &ApplicationInterface::showNormalMode);
    connectStep(quitPushButton, this, &ApplicationInterface::quit);

    setUpSourceList();
    showTargetPath();
    // Goes straight back through changeTargetFolderName(): a null name part
    // becomes an empty one.
    targetFolderNameLineEdit->setText(application->data().backupFolderName());
    updateSourceFoldersListView();
}

void customizeForm::setUpSourceList()
{
    QHeaderView *header = sourceFoldersListView->header();
    header->hide();
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(FileColumn, 210);
    header->resizeSection(SizeColumn, 58);
    // A source's own name is at the end of its path.
    sourceFoldersListView->setTextElideMode(Qt::ElideMiddle);
    sourceFoldersListView->setSortingEnabled(true);
    sourceFoldersListView->sortByColumn(FileColumn, Qt::AscendingOrder);
}

void customizeForm::addSourceFile()
{
    const QStringList chosen = chooseSources(tr("Choose sources to backup."));
    if (!chosen.isEmpty())
        ApplicationInterface::instance()->addSources(chosen);
    updateSourceFoldersListView();
}

void customizeForm::removeSourceFile()
{
    const QList<QTreeWidgetItem *> selected = sourceFoldersListView->selectedItems();
    QStringList paths;
    for (QTreeWidgetItem *item : selected)
        paths << item->text(FileColumn);
    // In the list's order, whatever order the user selected them in.
    paths.sort();
    for (const QString &path : paths)
        ApplicationInterface::instance()->removeSource(path);
    updateSourceFoldersListView();
    updateRemoveButton();
}

void customizeForm::changeTargetFolder()
{
    const QString folder = chooseTargetFolder(tr("Choose a target folder."),
                                              ApplicationInterface::instance()->data().targetPath());
    if (!folder.isNull()) {
        ApplicationInterface::instance()->setTargetPath(folder);
        // The sizes the new target changed read "..." until sized again.
        updateSourceFoldersListView();
    }
    showTargetPath();
}

// A path too long for the label loses its middle, where it says least; the
// tool tip holds it whole.
void customizeForm::showTargetPath()
{
    const QString path = ApplicationInterface::instance()->data().targetPath();
    const QFontMetrics metrics(targetFolderTextLabel->font());
    targetFolderTextLabel->setText(metrics.elidedText(path, Qt::ElideMiddle, targetFolderTextLabel->width()));
    targetFolderTextLabel->setToolTip(path);
}

void customizeForm::changeTargetFolderName()
{
    ApplicationInterface::instance()->data().setBackupFolderName(targetFolderNameLineEdit->text());
}

void customizeForm::updateRemoveButton()
{
    removeFilePushButton->setEnabled(!sourceFoldersListView->selectedItems().isEmpty());
}

void customizeForm::updateSourceFoldersListView()
{
    sourceFoldersListView->clear();
    // One snapshot: the sizing thread writes the sizes meanwhile.
    const QMap<QString, SourceSize> sources = ApplicationInterface::instance()->data().sources();
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        auto *item = new QTreeWidgetItem(sourceFoldersListView,
                                         {it.key(), formatSize(it->onDisk)});
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(FileColumn, it.key());
    }
    widenSizeColumn();
    // A refill leaves nothing selected, so Remove has nothing to act on.
    updateRemoveButton();
}

// The size column grows to its widest text and never shrinks.
void customizeForm::widenSizeColumn()
{
    QHeaderView *header = sourceFoldersListView->header();
    const int width = header->sectionSize(SizeColumn);
    sourceFoldersListView->resizeColumnToContents(SizeColumn);
    if (header->sectionSize(SizeColumn) < width)
        header->resizeSection(SizeColumn, width);
}

bool customizeForm::event(QEvent *e)
{
    if (e->type() == SourceSizeAdvanceEvent::eventType) {
        updateSourceFoldersListView();
        return true;
    }
    return tolvadialog::event(e);
}

void customizeForm::languageChange()
{
    // The name field holds the user's name part, not a fixed text: it must
    // neither show nor store the placeholder again.
    const QString namePart = targetFolderNameLineEdit->text();
    const QSignalBlocker blocker(targetFolderNameLineEdit);
    retranslateUi(this);
    targetFolderNameLineEdit->setText(namePart);
}
