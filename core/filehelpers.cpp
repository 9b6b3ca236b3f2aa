#include "filehelpers.h"

#include "folderpath.h"
#include "platform/finderinfo.h"
#include "platform/volumes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QObject>

#include <unistd.h>

QString formatSize(quint64 bytes)
{
    double x = double(qint64(bytes));
    if (x < 0)
        return QStringLiteral("...");

    // The unit is chosen on the exact value, so 1048575 bytes are 1024.0 KB.
    const char *const units[] = {QT_TR_NOOP("KB"), QT_TR_NOOP("MB"), QT_TR_NOOP("GB")};
    QString unit = QObject::tr("B");
    if (x >= 1024) {
        x /= 1024;
        int step = 0;
        while (step < 3 && x >= 1024) {
            x /= 1024;
            ++step;
        }
        unit = step < 3 ? QObject::tr(units[step]) : QObject::tr("TB");
    }
    return QString::number(x, 'f', 1) + QLatin1Char(' ') + unit;
}

QFileInfoList folderListing(const QString &path)
{
    return QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::System,
        QDir::Name | QDir::IgnoreCase);
}

static bool isDotEntry(const QFileInfo &entry)
{
    const QString name = entry.fileName();
    return name == QLatin1String(".") || name == QLatin1String("..");
}

static quint64 treeSize(const QString &path, FolderPath &way)
{
    const FolderPath::Scope scope(way, path);
    if (!scope)
        return 0;
    quint64 sum = 0;
    const bool forks = Platform::folderMayHoldForks(path);
    for (const QFileInfo &entry : folderListing(path)) {
        if (isDotEntry(entry))
            continue;
        if (entry.isDir()) {
            sum += treeSize(entry.filePath(), way);
        } else {
            sum += quint64(entry.size());
            if (!forks)
                continue;
            const QFileInfo fork(Platform::resourceForkPath(entry.filePath()));
            if (fork.exists())
                sum += quint64(fork.size());
        }
    }
    return sum;
}

quint64 directorySize(const QString &path)
{
    FolderPath way;
    return treeSize(path, way);
}

void removeDirectory(const QString &path)
{
    const QDir folder(path);
    if (!folder.exists())
        return;
    for (const QFileInfo &entry : folderListing(path)) {
        if (isDotEntry(entry))
            continue;
        if (entry.isSymLink())
            QFile::remove(entry.filePath()); // the link goes, never what it leads to
        else if (entry.isDir())
            removeDirectory(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QDir().rmdir(folder.absolutePath());
}

bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free)
{
    return Platform::volumeSpace(path, total, free);
}

QStringList externalVolumePaths()
{
    QStringList paths;
    const QList<Platform::MountedVolume> volumes = Platform::mountedBlockVolumes();
    for (const Platform::MountedVolume &volume : volumes) {
        if (Platform::isExternalBlockDevice(volume.device))
            paths << volume.mountPoint;
    }
    return paths;
}

QString firstExternalVolumePath()
{
    const QStringList paths = externalVolumePaths();
    return paths.isEmpty() ? QString() : paths.first();
}

bool isOnExternalDrive(const QString &path)
{
    Platform::MountedVolume volume;
    return Platform::volumeHolding(path, &volume) && Platform::isExternalBlockDevice(volume.device);
}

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

QStringList defaultSources()
{
    return QStringList(QDir::homePath());
}
