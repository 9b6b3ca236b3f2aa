#include "finderinfo.h"

#include <QFile>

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

void setResourceForkPathFunction(ResourceForkPathFunction function)
{
    forkPathFunction = function ? function : forkBesideFile;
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
    const ssize_t length = ::getxattr(QFile::encodeName(filePath).constData(),
                                      finderInfoAttribute().constData(), buffer.data(),
                                      size_t(buffer.size()));
    if (length != finderInfoSize)
        return false;
    *info = buffer;
    return true;
}

bool writeFinderInfo(const QString &filePath, const QByteArray &info)
{
    return ::setxattr(QFile::encodeName(filePath).constData(), finderInfoAttribute().constData(),
                      info.constData(), size_t(info.size()), 0) == 0;
}

} // namespace Platform
