/*
 * Applies the shared list look to a tree widget; callers set any column widths afterwards, since
 * sections are fixed and never stretch.
 */
#include "listviewdefaults.h"

#include <QHeaderView>
#include <QTreeWidget>

void setUpListView(QTreeWidget *list)
{
    list->setRootIsDecorated(false);
    QHeaderView *header = list->header();
    header->hide();
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The header's own default order is descending.
    list->sortByColumn(0, Qt::AscendingOrder);
    // Enabled after the sort column is chosen, so every row added later lands in ascending order.
    list->setSortingEnabled(true);
}
