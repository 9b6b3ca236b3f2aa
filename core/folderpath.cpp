#include "folderpath.h"

#include <QFile>

#include <sys/stat.h>

FolderPath::Scope::Scope(FolderPath &way, const QString &path)
    : way(way)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    const Id id{status.st_dev, status.st_ino};
    if (way.folders.contains(id))
        return;
    way.folders.append(id);
    entered = true;
}

FolderPath::Scope::~Scope()
{
    if (entered)
        way.folders.removeLast();
}
