/*
 * Hands the folder's local-file URL to the desktop, ignoring any failure.
 */
#include "folderwindow.h"

#include <QDesktopServices>
#include <QUrl>

void Platform::showFolderWindow(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
