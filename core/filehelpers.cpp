#include "filehelpers.h"

#include "platform/handles.h"
#include "platform/finderinfo.h"
#include "platform/volumes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QObject>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString formatSize(quint64 bytes)
{
    double x = double(qint64(bytes));
    if (x < 0)
        return QStringLiteral("...");

    // A free function has no class of its own: the units are translated in
    // the context "QObject" and marked so for lupdate.
    static const char *const units[] = {
        QT_TRANSLATE_NOOP("QObject", "B"),  QT_TRANSLATE_NOOP("QObject", "KB"),
        QT_TRANSLATE_NOOP("QObject", "MB"), QT_TRANSLATE_NOOP("QObject", "GB"),
        QT_TRANSLATE_NOOP("QObject", "TB"),
    };
    // The unit is chosen on the exact value, so 1048575 bytes are 1024.0 KB;
    // from 1024 TB on the figure grows and the unit stays.
    int step = 0;
    while (step < 4 && x >= 1024) {
        x /= 1024;
        ++step;
    }
    const QString unit = QObject::tr(units[step]);
    return QString::number(x, 'f', 1) + QLatin1Char(' ') + unit;
}

static QString entryPath(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}


// True when the open folder lies on the mount the walk keeps to. What is
// mounted inside a tree is not the tree's to measure or remove, as with
// "rm --one-file-system": a folder bind-mounted into an old backup stays.
static bool onMount(int folder, const Platform::MountId &mount)
{
    Platform::MountId own;
    return Platform::mountOf(folder, &own) && own == mount;
}

// What deleting the tree frees: every entry by its own size, links as links.
// The order does not change a sum: the listing stays as the file system
// gives it, and a folder that says it is one is entered without a look.
static quint64 treeSize(int folder, const QString &path, const Platform::MountId &mount)
{
    Platform::FolderListing listing;
    if (!listing.read(folder))
        return 0;
    const bool forks = Platform::folderMayHoldForks(path);
    quint64 sum = 0;
    for (const Platform::FolderEntry &entry : listing) {
        struct stat status;
        if (entry.type != DT_DIR) {
            Platform::MountId entryMount;
            if (!Platform::statAt(folder, entry.name, &status, &entryMount))
                continue;
            if (!S_ISDIR(status.st_mode)) {
                if (entryMount != mount)
                    continue; // a file mounted over one of the tree's
                sum += quint64(status.st_size);
                if (forks && S_ISREG(status.st_mode))
                    sum += Platform::resourceForkSize(entryPath(path, entry.name));
                continue;
            }
        }
        // Never through a link: one put in the folder's place is not opened.
        const Platform::Handle inner = Platform::openFolder(folder, entry.name, false);
        if (inner && onMount(inner.get(), mount))
            sum += treeSize(inner.get(), entryPath(path, entry.name), mount);
    }
    return sum;
}

quint64 directorySize(const QString &path)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    Platform::MountId mount;
    return folder && Platform::mountOf(folder.get(), &mount) ? treeSize(folder.get(), path, mount) : 0;
}

// Removes the folder name inside parent with everything in it; one that
// cannot be listed stays whole, and so does one on another mount than the
// tree's (mount: null for the tree's own folder).
static void removeTree(int parent, const QByteArray &name, const Platform::MountId *mount)
{
    const Platform::Handle folder = Platform::openFolder(parent, name, false);
    Platform::MountId own;
    if (!folder || !Platform::mountOf(folder.get(), &own) || (mount && own != *mount))
        return;
    QList<QByteArray> names;
    if (!Platform::folderNames(folder.get(), &names))
        return;
    for (const QByteArray &entry : std::as_const(names)) {
        struct stat status;
        if (Platform::statAt(folder.get(), entry, &status, false) && S_ISDIR(status.st_mode))
            removeTree(folder.get(), entry, &own);
        else
            ::unlinkat(folder.get(), entry.constData(), 0); // a link goes, never what it leads to
    }
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

void removeDirectory(const QString &path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath()));
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray parentPath = slash > 0 ? native.left(slash) : QByteArray("/");
    const Platform::Handle parent = Platform::openFolder(AT_FDCWD, parentPath, true);
    if (parent)
        removeTree(parent.get(), native.mid(slash + 1), nullptr);
}

bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free)
{
    return Platform::volumeSpace(path, total, free);
}

bool isOnExternalDrive(const QString &path)
{
    Platform::MountedVolume volume;
    return Platform::volumeHolding(path, &volume) && Platform::isExternalBlockDevice(volume.device);
}

QStringList externalVolumePaths()
{
    QStringList paths;
    const QList<Platform::MountedVolume> volumes = Platform::externalVolumes();
    for (const Platform::MountedVolume &volume : volumes)
        paths << volume.mountPoint;
    return paths;
}

QString firstExternalVolumePath()
{
    const QStringList paths = externalVolumePaths();
    return paths.isEmpty() ? QString() : paths.first();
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
