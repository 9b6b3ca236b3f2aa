/*
 * Sets up and fills the shared old-backups list: shared defaults plus fixed widths, one text row
 * per folder, and a size column that grows to fit.
 */
#include "oldbackupslist.h"

#include "listviewdefaults.h"
#include "sizetext.h"

#include <QStringList>
#include <QTreeWidget>

namespace {
// NameColumn is 0, so the shared ascending sort orders rows by folder name.
enum Column { NameColumn, SizeColumn };
}

void setUpOldBackupsList(QTreeWidget *list)
{
    setUpListView(list);
    list->setColumnWidth(NameColumn, 325);
    list->setColumnWidth(SizeColumn, 50);
}

QTreeWidgetItem *addOldBackupRow(QTreeWidget *list, const QString &name, quint64 size)
{
    return new QTreeWidgetItem(list, QStringList{name, formatSize(size)});
}

void fitSizeColumn(QTreeWidget *list)
{
    // Public in the base, where QTreeView's own measure is reached.
    const int widest = static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(SizeColumn);
    // Only widens: the 50-pixel start stays when every size text is narrower.
    if (widest > list->columnWidth(SizeColumn))
        list->setColumnWidth(SizeColumn, widest);
}
