#include "choosers.h"

#include "backupapplication.h"
#include "filehelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QUrl>

namespace {

QString pathOf(const QModelIndex &index)
{
    return index.data(QFileSystemModel::FilePathRole).toString();
}

// Qt's own dialog everywhere, over the page that asked, so that it looks and
// behaves the same whatever the desktop.
void prepareDialog(QFileDialog &dialog, const QString &prompt, QFileDialog::FileMode mode)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(prompt);
    dialog.setFileMode(mode);
}

QWidget *pageShown()
{
    BackupApplication *application = BackupApplication::instance();
    return application ? application->currentPage() : nullptr;
}

// A file dialog whose Open takes the selected folders along with the files;
// a plain one only enters a folder. The paths keep the order in which the
// user selected them.
class SourceChooserDialog : public QFileDialog
{
public:
    explicit SourceChooserDialog(const QString &prompt)
        : QFileDialog(pageShown())
    {
        prepareDialog(*this, prompt, QFileDialog::ExistingFiles);
        setDirectory(QDir::homePath());
        for (QAbstractItemView *view : views())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(listView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &SourceChooserDialog::followSelection);
    }

    QStringList chosenPaths() const { return chosen.isEmpty() ? selectedFiles() : chosen; }

    void accept() override
    {
        chosen = selectedInShownFolder();
        // Nothing selected: a name typed in, which picks a file or enters a
        // folder as usual.
        if (chosen.isEmpty())
            QFileDialog::accept();
        else
            QDialog::accept();
    }

private:
    QListView *listView() const { return findChild<QListView *>(QStringLiteral("listView")); }

    QList<QAbstractItemView *> views() const
    {
        return {listView(), findChild<QTreeView *>(QStringLiteral("treeView"))};
    }

    void followSelection(const QItemSelection &selected, const QItemSelection &deselected)
    {
        for (const QModelIndex &index : deselected.indexes()) {
            if (index.column() == 0)
                selectionOrder.removeAll(pathOf(index));
        }
        for (const QModelIndex &index : selected.indexes()) {
            if (index.column() == 0 && !selectionOrder.contains(pathOf(index)))
                selectionOrder << pathOf(index);
        }
        showSelectedNames();
    }

    // The dialog itself names only the selected files in its name field.
    void showSelectedNames()
    {
        auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QStringList paths = selectedInShownFolder();
        if (!nameField || nameField->hasFocus() || paths.isEmpty())
            return;
        QStringList names;
        for (const QString &path : paths)
            names << QFileInfo(path).fileName();
        nameField->setText(names.size() == 1
                               ? names.first()
                               : QLatin1Char('"') + names.join(QLatin1String("\" \"")) + QLatin1Char('"'));
    }

    // A name typed in selects its item even in another folder; only what is
    // selected among the items shown counts.
    QStringList selectedInShownFolder() const
    {
        const QModelIndex folder = listView()->rootIndex();
        QStringList shown;
        for (const QModelIndex &row : listView()->selectionModel()->selectedRows()) {
            if (row.parent() == folder)
                shown << pathOf(row);
        }
        QStringList ordered;
        for (const QString &path : selectionOrder) {
            if (shown.contains(path))
                ordered << path;
        }
        for (const QString &path : shown) {
            if (!ordered.contains(path))
                ordered << path;
        }
        return ordered;
    }

    QStringList selectionOrder;
    QStringList chosen;
};

bool leadsToExternalVolume(const QString &folder)
{
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QStringList volumes = externalVolumePaths();
    for (const QString &volume : volumes) {
        if (volume.startsWith(inside))
            return true;
    }
    return false;
}

// Shows only what lies on an external disk. The folders on the way to an
// external volume stay too: without them the dialog could not show the
// volume at all.
class ExternalItemsFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QString path = pathOf(sourceModel()->index(row, 0, parent));
        return path == QLatin1String("/") || isOnExternalDrive(path) || leadsToExternalVolume(path);
    }
};

// A target that no longer lies on an external disk (its disk is gone and its
// mount folder stayed behind) would open a folder that the filter hides.
QString targetChooserStart()
{
    const QString target = BackupApplication::instance()->targetPath();
    if (!target.isEmpty() && QFileInfo::exists(target) && isOnExternalDrive(target))
        return target;
    const QString volume = firstExternalVolumePath();
    return volume.isEmpty() ? QStringLiteral("/") : volume;
}

QList<QUrl> externalVolumeUrls()
{
    QList<QUrl> urls;
    const QStringList volumes = externalVolumePaths();
    for (const QString &volume : volumes)
        urls << QUrl::fromLocalFile(volume);
    return urls;
}

} // namespace

QStringList chooseSources(const QString &prompt)
{
    SourceChooserDialog dialog(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPaths();
}

QString chooseTargetFolder(const QString &prompt)
{
    QFileDialog dialog(pageShown());
    prepareDialog(dialog, prompt, QFileDialog::Directory);
    dialog.setProxyModel(new ExternalItemsFilter(&dialog));
    dialog.setSidebarUrls(externalVolumeUrls());
    dialog.setDirectory(targetChooserStart());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString folder = dialog.selectedFiles().value(0);
    return !folder.isEmpty() && isOnExternalDrive(folder) ? folder : QString();
}
