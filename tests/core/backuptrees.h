#pragma once

// A backup's tree and what it keeps of each entry, read by bytes and
// through handles, so that a test can set it against its source.

#include "platform/handles.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every entry below a folder, by bytes and through handles, so that names
// that are not UTF-8 and paths longer than PATH_MAX are listed too. A link
// ends in "@", a pipe in "|", a device node in "%".
inline QByteArrayList byteTree(int folder, const QByteArray &prefix = QByteArray())
{
    QByteArrayList names;
    Platform::FolderListing listing;
    if (!listing.read(folder))
        return {"<unlistable>"};
    QByteArrayList entries;
    for (const Platform::FolderEntry &entry : listing)
        entries << QByteArray(entry.name);
    std::sort(entries.begin(), entries.end());
    for (const QByteArray &name : entries) {
        struct stat status;
        if (!Platform::statAt(folder, name, &status, false))
            continue;
        const QByteArray path = prefix + name;
        const char mark = S_ISLNK(status.st_mode) ? '@' : S_ISFIFO(status.st_mode) ? '|'
            : (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) ? '%' : 0;
        names << (mark ? path + mark : path);
        if (S_ISDIR(status.st_mode)) {
            const Platform::Handle inner = Platform::openFolder(folder, name, false);
            names << byteTree(inner.get(), path + '/');
        }
    }
    return names;
}

inline QByteArrayList byteTree(const QString &root)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(root), false);
    return folder ? byteTree(folder.get()) : QByteArrayList{"<missing>"};
}

inline QStringList tree(const QString &root)
{
    QStringList names;
    for (const QByteArray &name : byteTree(root))
        names << QFile::decodeName(name);
    return names;
}

// The folder that holds the entry at a relative byte path below root,
// opened one folder at a time; a link to a folder on the way is followed,
// as the copy follows it. Null where one cannot be opened.
inline Platform::Handle parentBelow(const QString &root, const QByteArray &relative)
{
    Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(root), false);
    const QByteArrayList parts = relative.split('/');
    for (qsizetype i = 0; folder && i + 1 < parts.size(); ++i)
        folder = Platform::openFolder(folder.get(), parts[i], true);
    return folder;
}

// The last part of a relative byte path: the entry's own name.
inline QByteArray lastPart(const QByteArray &relative)
{
    return relative.mid(relative.lastIndexOf('/') + 1);
}

// Opens the file at a relative byte path below root, as parentBelow goes.
inline Platform::Handle openBelow(const QString &root, const QByteArray &relative)
{
    const Platform::Handle folder = parentBelow(root, relative);
    if (!folder)
        return {};
    return Platform::openForReading(folder.get(), lastPart(relative), false);
}

inline QByteArray bytesBelow(const QString &root, const QByteArray &relative)
{
    const Platform::Handle file = openBelow(root, relative);
    if (!file)
        return "<unreadable>";
    QByteArray all;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(file.get(), buffer, sizeof buffer)) > 0)
        all.append(buffer, got);
    return all;
}

// The status of the entry at a relative byte path below root, links
// followed as the copy follows them.
inline bool statBelow(const QString &root, const QByteArray &relative, struct stat *status)
{
    const Platform::Handle folder = parentBelow(root, relative);
    return folder && Platform::statAt(folder.get(), lastPart(relative), status, true);
}

// What a backup keeps of a file or folder: its permission bits and
// modification time.
inline QString folderLook(const QByteArray &name, const struct stat &status)
{
    return QStringLiteral("%1: %2, %3.%4")
        .arg(QFile::decodeName(name))
        .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(qint64(status.st_mtim.tv_sec))
        .arg(qint64(status.st_mtim.tv_nsec));
}

inline qint64 allocatedBlocks(const QString &root, const QByteArray &relative)
{
    const Platform::Handle file = openBelow(root, relative);
    struct stat status;
    return file && ::fstat(file.get(), &status) == 0 ? qint64(status.st_blocks) : -1;
}

// Where the backup at backup differs from the source tree at source, one
// line each: the entries, a file's bytes, a link's text, the permission bits
// and modification time of a file or folder. Empty when they are the same.
inline QStringList differencesBetween(const QString &backup, const QString &source)
{
    const QByteArrayList entries = byteTree(backup);
    const QByteArrayList expected = byteTree(source);
    if (entries != expected)
        return {QStringLiteral("entries: %1 against %2")
                    .arg(QString::fromUtf8(entries.join(' ')), QString::fromUtf8(expected.join(' ')))};
    QStringList differences;
    for (QByteArray name : entries) {
        const bool link = name.endsWith('@');
        if (link) {
            name.chop(1);
            const Platform::Handle copyFolder = parentBelow(backup, name);
            const Platform::Handle sourceFolder = parentBelow(source, name);
            QByteArray copyText, sourceText;
            if (!copyFolder || !sourceFolder || !Platform::linkText(copyFolder.get(), lastPart(name), &copyText)
                || !Platform::linkText(sourceFolder.get(), lastPart(name), &sourceText) || copyText != sourceText)
                differences << QStringLiteral("link text of ") + QFile::decodeName(name);
            continue;
        }
        struct stat copy, original;
        if (!statBelow(backup, name, &copy) || !statBelow(source, name, &original)) {
            differences << QStringLiteral("no status of ") + QFile::decodeName(name);
            continue;
        }
        if (S_ISREG(copy.st_mode) && bytesBelow(backup, name) != bytesBelow(source, name))
            differences << QStringLiteral("bytes of ") + QFile::decodeName(name);
        if (folderLook(name, copy) != folderLook(name, original))
            differences << folderLook(name, copy) + QStringLiteral(" against ") + folderLook(name, original);
    }
    return differences;
}
