/*
 * Finds resource forks and reads and writes Finder information through two replaceable settings:
 * the function that forms fork paths and the prefix of the attribute name. Each call reads the
 * current settings, so a change applies to every later call.
 */
#include "finderinfo.h"

#include "shownpath.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>

namespace Platform {

static QString forkBesideFile(const QString &filePath)
{
    return filePath + QLatin1String("/rsrc");
}

static ResourceForkPathFunction forkPathFunction = forkBesideFile;
static QByteArray finderInfoNamespace = "osx.";

QString resourceForkPath(const QString &filePath)
{
    return forkPathFunction(filePath);
}

quint64 resourceForkSize(const QString &filePath)
{
    struct stat status;
    if (::stat(nativePath(resourceForkPath(filePath)).constData(), &status) != 0)
        return 0;
    return quint64(status.st_size);
}

void setResourceForkPathFunction(ResourceForkPathFunction function)
{
    // A null function brings back the default, so resourceForkPath always has a function to call.
    forkPathFunction = function ? function : forkBesideFile;
}

bool folderMayHoldForks(const QString &folderPath)
{
    // A replaced path function may put forks anywhere, so only the default paths can be ruled out
    // by the file system's type.
    if (forkPathFunction != forkBesideFile)
        return true;
    constexpr long hfsPlusMagic = 0x482b;
    struct statfs volume;
    if (::statfs(nativePath(folderPath).constData(), &volume) != 0)
        return true; // cannot tell: look beside each file
    return volume.f_type == hfsPlusMagic;
}

QByteArray finderInfoAttribute()
{
    return finderInfoNamespace + "com.apple.FinderInfo";
}

void setFinderInfoNamespace(const QByteArray &prefix)
{
    finderInfoNamespace = prefix;
}

static constexpr int finderInfoSize = 32;

bool readFinderInfo(const QString &filePath, QByteArray *info)
{
    QByteArray buffer(finderInfoSize, '\0');
    const ssize_t length = ::getxattr(nativePath(filePath).constData(),
                                      finderInfoAttribute().constData(), buffer.data(),
                                      size_t(buffer.size()));
    // Only exactly 32 bytes count; a longer value makes getxattr fail with ERANGE against this
    // buffer.
    if (length != finderInfoSize)
        return false;
    *info = buffer;
    return true;
}

bool writeFinderInfo(const QString &filePath, const QByteArray &info)
{
    return ::setxattr(nativePath(filePath).constData(), finderInfoAttribute().constData(),
                      info.constData(), size_t(info.size()), 0) == 0;
}

} // namespace Platform
