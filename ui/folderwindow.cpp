#include "folderwindow.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

void showFolderWindow(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(path);
    if (QDesktopServices::openUrl(folder))
        return;
    // Platform plugins without a desktop service (offscreen, minimal) refuse;
    // the freedesktop opener is what the desktop service would have started.
    QProcess::startDetached(QStringLiteral("xdg-open"), {folder.toString(QUrl::FullyEncoded)});
}
