#pragma once

class QTreeWidget;

// What the pages' lists share: no root decoration, a hidden header whose
// sections can be neither clicked nor resized, and rows kept in ascending
// order of their first column whatever order they are added in.
void setUpListView(QTreeWidget *list);
