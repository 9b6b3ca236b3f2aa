#include "resourceforkcopy.h"

#include "filedata.h"
#include "platform/finderinfo.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Opens file unbuffered (the copy reads and writes its descriptor itself);
// false with errno telling why.
bool openOn(QFile &file, QIODevice::OpenMode mode)
{
    errno = 0;
    if (file.open(mode | QIODevice::Unbuffered))
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

} // namespace

bool hasResourceFork(const QString &path)
{
    struct stat status;
    if (::stat(nativePath(path).constData(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return Platform::resourceForkSize(path) != 0;
}

bool copyResourceFork(QFile *source, QFile *dest)
{
    const QString sourcePath = source->fileName();
    const QString destPath = dest->fileName();
    source->close();
    dest->close();
    source->setFileName(Platform::resourceForkPath(sourcePath));
    dest->setFileName(Platform::resourceForkPath(destPath));

    if (!openOn(*source, QIODevice::ReadOnly)
        || !openOn(*dest, QIODevice::WriteOnly | QIODevice::Truncate))
        return false; // copyFile closes whatever is open
    if (!copyStream(source->handle(), dest->handle()) || !syncFile(dest->handle()))
        return false;
    source->close();
    dest->close();

    // The catalog information: Finder information and permission bits.
    QByteArray finderInfo;
    if (Platform::readFinderInfo(sourcePath, &finderInfo)
        && !Platform::writeFinderInfo(destPath, finderInfo))
        return false;
    struct stat status;
    if (::stat(nativePath(sourcePath).constData(), &status) != 0)
        return false;
    return ::chmod(nativePath(destPath).constData(), status.st_mode & 07777) == 0;
}
