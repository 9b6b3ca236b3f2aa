/*
 * Tells Finder aliases by their flag, makes symbolic links, copies one link's own times onto
 * another, and reads a link's raw text.
 */
#include "links.h"

#include "platform/finderinfo.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isAliasFile(const QString &path)
{
    QByteArray info;
    if (!Platform::readFinderInfo(path, &info) || info.size() < 10)
        return false;
    // The Finder flags: big-endian 16 bits at offset 8; 0x8000 marks an alias.
    const int flags = (quint8(info.at(8)) << 8) | quint8(info.at(9));
    return flags & 0x8000;
}

void makeSymlink(const QString &contents, const QString &linkPath)
{
    if (::symlink(QFile::encodeName(contents).constData(),
                  QFile::encodeName(linkPath).constData()) != 0)
        qDebug("symlink failed");
}

void keepLinkTimes(int sourceFolder, const char *sourceName, int folder, const char *name)
{
    struct stat source;
    // Looked at without following, so the source link's own times are taken; on failure nothing is
    // changed.
    if (::fstatat(sourceFolder, sourceName, &source, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW);
}

QString symbolicLinkText(const QString &path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink neither ends the text nor reports a cut, so a text that fills the whole buffer
    // counts as failed.
    if (length < 0 || size_t(length) >= sizeof buffer)
        return QString();
    return QFile::decodeName(QByteArray(buffer, int(length)));
}
