#include "filehelpers.h"

#include "folderwalk.h"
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

namespace {

// The folder that holds the tree at path, and the tree's name in it. A walk
// of the tree keeps to that folder's mount: a tree that is itself a mount
// point holds nothing of that disk, even one bind-mounted from it.
struct TreeTop
{
    explicit TreeTop(const QString &path)
        : holder(Platform::openHolder(QFile::encodeName(QDir::cleanPath(QDir(path).absolutePath())), &name))
    {
        opened = holder && Platform::mountOf(holder.get(), &mount);
    }

    // Where the order does not matter the listing stays as the file system
    // gives it: sorting made the walk about twice as long.
    FolderWalk::Policy policy() const
    {
        FolderWalk::Policy policy;
        policy.sorted = false;
        policy.keepToMount = true;
        policy.mountToKeep = mount;
        return policy;
    }

    QByteArray name;
    Platform::Handle holder;
    Platform::MountId mount;
    bool opened = false;
};

// What deleting the tree frees: every entry by its own size, links as links.
// A folder that says it is one is entered without a look. What is mounted
// inside the tree is not the tree's to measure: a folder bind-mounted into
// an old backup does not count.
class TreeSize : public FolderWalk::Visitor
{
public:
    TreeSize(const Platform::MountId &mount, const std::atomic<bool> *stop) : mount(mount), stop(stop) {}

    quint64 sum = 0;

private:
    bool stopped() const override { return stop && *stop; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        forks.append(Platform::folderMayHoldForks(folder.path));
        return true;
    }

    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        if (entry.type == DT_DIR)
            return FolderWalk::Next::Enter;
        struct stat status;
        Platform::MountId entryMount;
        if (!Platform::statAt(entry.folder, entry.name, &status, &entryMount))
            return FolderWalk::Next::Done;
        if (S_ISDIR(status.st_mode))
            return FolderWalk::Next::Enter; // never through a link: the look did not follow one
        if (entryMount != mount)
            return FolderWalk::Next::Done; // a file mounted over one of the tree's
        sum += quint64(status.st_size);
        if (forks.last() && S_ISREG(status.st_mode))
            sum += Platform::resourceForkSize(entry.path());
        return FolderWalk::Next::Done;
    }

    void leave(const FolderWalk::Folder &, bool) override { forks.removeLast(); }

    const Platform::MountId mount;
    const std::atomic<bool> *const stop;
    QList<bool> forks; // per folder the walk is in: whether its files may have forks
};

// Empties and removes a tree; a folder that cannot be listed stays whole,
// and so does one on another mount than the tree's.
class TreeRemoval : public FolderWalk::Visitor
{
public:
    bool enter(const FolderWalk::Folder &folder) override
    {
        // A backup keeps its sources' folder modes, 0555 among them.
        Platform::allowRemovalInside(folder.descriptor);
        return true;
    }

    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        if (entry.status && S_ISDIR(entry.status->st_mode))
            return FolderWalk::Next::Enter;
        ::unlinkat(entry.folder, entry.name, 0); // a link goes, never what it leads to
        return FolderWalk::Next::Done;
    }

    void leave(const FolderWalk::Folder &folder, bool listed) override
    {
        if (listed)
            ::unlinkat(folder.parent, folder.name.constData(), AT_REMOVEDIR);
    }
};

} // namespace

quint64 directorySize(const QString &path, const std::atomic<bool> *stop)
{
    const TreeTop top(path);
    if (!top.opened)
        return 0;
    TreeSize size(top.mount, stop);
    FolderWalk(top.policy(), size).walk(top.holder.get(), top.name, path, false);
    return size.sum;
}

bool isFolderOnHoldersMount(const QString &path)
{
    const TreeTop top(path);
    struct stat status;
    Platform::MountId mount;
    return top.opened && Platform::statAt(top.holder.get(), top.name.constData(), &status, &mount)
        && S_ISDIR(status.st_mode) && mount == top.mount;
}

void removeDirectory(const QString &path)
{
    const TreeTop top(path);
    if (!top.opened)
        return;
    FolderWalk::Policy policy = top.policy();
    policy.lookAtEntries = true;
    TreeRemoval removal;
    FolderWalk(policy, removal).walk(top.holder.get(), top.name, path, false);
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
