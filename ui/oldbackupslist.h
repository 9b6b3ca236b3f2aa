#pragma once

#include <QtGlobal>

class QString;
class QTreeWidget;
class QTreeWidgetItem;

// The list of old backup folders that the delete proposal and the custom
// deletion pages share: the folder's name and its size, oldest first.

// Hidden header, a name column of 325 pixels and a size column of 50 that
// fitSizeColumn() widens.
void setUpOldBackupsList(QTreeWidget *list);

// One row: the folder name and its formatted size.
QTreeWidgetItem *addOldBackupRow(QTreeWidget *list, const QString &name, quint64 size);

// Widens the size column to its widest entry, never narrows it.
void fitSizeColumn(QTreeWidget *list);
