#include "choosers.h"

#include "applicationinterface.h"
#include "volumes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVariant>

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
    const ApplicationInterface *application = ApplicationInterface::instance();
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

    // Sets beside the ordered lists: a whole large folder selected at once
    // must not cost a search of the list per row.
    void followSelection(const QItemSelection &selected, const QItemSelection &deselected)
    {
        QSet<QString> gone;
        for (const QModelIndex &index : deselected.indexes()) {
            if (index.column() == 0)
                gone.insert(pathOf(index));
        }
        if (!gone.isEmpty()) {
            selectionOrder.removeIf([&gone](const QString &path) { return gone.contains(path); });
            inSelectionOrder.subtract(gone);
        }
        for (const QModelIndex &index : selected.indexes()) {
            if (index.column() != 0)
                continue;
            const QString path = pathOf(index);
            if (!inSelectionOrder.contains(path)) {
                inSelectionOrder.insert(path);
                selectionOrder << path;
            }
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
        QSet<QString> isShown;
        for (const QModelIndex &row : listView()->selectionModel()->selectedRows()) {
            if (row.parent() == folder) {
                shown << pathOf(row);
                isShown.insert(shown.last());
            }
        }
        QStringList ordered;
        QSet<QString> isOrdered;
        for (const QString &path : selectionOrder) {
            if (isShown.contains(path)) {
                ordered << path;
                isOrdered.insert(path);
            }
        }
        for (const QString &path : std::as_const(shown)) {
            if (!isOrdered.contains(path)) {
                ordered << path;
                isOrdered.insert(path);
            }
        }
        return ordered;
    }

    QStringList selectionOrder; // the order the user selected them in
    QSet<QString> inSelectionOrder;
    QStringList chosen;
};

// Disk names shown whole up to this length; a longer one keeps its start.
constexpr int wholeNameLength = 32;

// Qt's dialog sizes its sidebar for its own default places, or as wide as
// any Qt program's dialog last left it, which cuts a disk's name. The width
// that shows every name whole, with room for a vertical scroll bar, becomes
// the sidebar's least width, which the dialog's splitter keeps.
void fitSidebarToNames(QFileDialog *dialog)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    const QFontMetrics metrics = sidebar->fontMetrics();
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
        const QModelIndex item = sidebar->model()->index(row, 0);
        const QString name = item.data().toString();
        const int beyondWhole = metrics.horizontalAdvance(name)
            - metrics.horizontalAdvance(name.left(wholeNameLength));
        widest = qMax(widest, sidebar->sizeHintForIndex(item).width() - beyondWhole);
    }
    const int scrollBar = sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
    sidebar->setMinimumWidth(widest + 2 * sidebar->frameWidth() + scrollBar);
}

// Decides each row by its mount against the external volumes read once
// when the dialog opens: reading the mount table and udev for every row held
// a large folder for many seconds. A mount or unmount while the dialog is
// open reads them anew, so that a disk plugged in meanwhile is offered.
class ExternalItemsFilter : public QSortFilterProxyModel
{
public:
    explicit ExternalItemsFilter(QFileDialog *dialog)
        : QSortFilterProxyModel(dialog)
        , dialog(dialog)
        , mounts([this] { volumesChanged(); })
    {
        readVolumes();
    }

    bool isExternal(const QString &path) const { return liesOnOneOf(path, volumes); }

    QString firstVolume() const { return volumes.isEmpty() ? QString() : volumes.first().mountPoint; }

protected:
    // The folders on the way to an external volume stay too: without them
    // the dialog could not show the volume at all.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QString path = pathOf(sourceModel()->index(row, 0, parent));
        return path == QLatin1String("/") || leadsToVolume(path) || isExternal(path);
    }

private:
    bool leadsToVolume(const QString &folder) const
    {
        const QString inside = folder + QLatin1Char('/');
        for (const ExternalVolume &volume : volumes) {
            if (volume.mountPoint.startsWith(inside))
                return true;
        }
        return false;
    }

    void readVolumes()
    {
        volumes = externalDiskVolumes();
        QList<QUrl> sidebar;
        for (const ExternalVolume &volume : std::as_const(volumes))
            sidebar << QUrl::fromLocalFile(volume.mountPoint);
        dialog->setSidebarUrls(sidebar);
        fitSidebarToNames(dialog);
    }

    void volumesChanged()
    {
        readVolumes();
        invalidateFilter();
    }

    QFileDialog *dialog;
    QList<ExternalVolume> volumes;
    MountChangeWatch mounts;
};

// A target that no longer lies on an external disk (its disk is gone and its
// mount folder stayed behind) would open a folder that the filter hides.
QString targetChooserStart(const ExternalItemsFilter &filter, const QString &target)
{
    if (!target.isEmpty() && QFileInfo::exists(target) && filter.isExternal(target))
        return target;
    const QString volume = filter.firstVolume();
    return volume.isEmpty() ? QStringLiteral("/") : volume;
}

// Qt's file dialogs keep their sidebar, history and last folder in one
// settings group that every Qt program of the user shares. The target
// chooser adds nothing to the user's recent places, so it puts that group
// back as it found it once its dialog has saved its state, and leaves no
// file where there was none.
class SharedDialogStateKeeper
{
public:
    SharedDialogStateKeeper()
    {
        QSettings settings(QSettings::UserScope, sharedOrganisation());
        fileName = settings.fileName();
        existed = QFileInfo::exists(fileName);
        settings.beginGroup(group());
        const QStringList keys = settings.allKeys();
        for (const QString &key : keys)
            values.insert(key, settings.value(key));
    }

    ~SharedDialogStateKeeper()
    {
        bool empty = false;
        {
            QSettings settings(QSettings::UserScope, sharedOrganisation());
            settings.beginGroup(group());
            settings.remove(QString());
            for (auto value = values.cbegin(); value != values.cend(); ++value)
                settings.setValue(value.key(), value.value());
            settings.endGroup();
            settings.sync();
            empty = settings.allKeys().isEmpty();
        }
        if (!existed && empty)
            QFile::remove(fileName);
    }

    SharedDialogStateKeeper(const SharedDialogStateKeeper &) = delete;
    SharedDialogStateKeeper &operator=(const SharedDialogStateKeeper &) = delete;

private:
    static QString sharedOrganisation() { return QStringLiteral("QtProject"); }
    static QString group() { return QStringLiteral("FileDialog"); }

    QString fileName;
    bool existed = false;
    QMap<QString, QVariant> values;
};

} // namespace

QStringList chooseSources(const QString &prompt)
{
    SourceChooserDialog dialog(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPaths();
}

QString chooseTargetFolder(const QString &prompt, const QString &target)
{
    // Outlives the dialog, which saves its state as it goes.
    const SharedDialogStateKeeper sharedState;
    QFileDialog dialog(pageShown());
    prepareDialog(dialog, prompt, QFileDialog::Directory);
    auto *filter = new ExternalItemsFilter(&dialog);
    dialog.setProxyModel(filter);
    dialog.setDirectory(targetChooserStart(*filter, target));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString folder = dialog.selectedFiles().value(0);
    return !folder.isEmpty() && isOnExternalDrive(folder) ? folder : QString();
}
