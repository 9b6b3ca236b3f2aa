#include "treewalks.h"

#include "diskusage.h"
#include "folderwalk.h"
#include "platform/handles.h"
#include "platform/finderinfo.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What deleting the tree frees: the blocks every entry takes, folders and
// links too (a link by its own, never what it leads to). What is mounted
// inside the tree is not the tree's to measure: a folder bind-mounted into
// an old backup does not count.
class TreeSize : public FolderWalk::Visitor
{
public:
    TreeSize(const Platform::MountId &mount, const std::atomic<bool> *stop, const DiskUsage &disk)
        : mount(mount), stop(stop), disk(disk)
    {
    }

    quint64 sum = 0;
    Rooms frees;

private:
    bool stopped() const override { return stop && *stop; }

    bool enter(const FolderWalk::Folder &folder) override
    {
        forks.append(Platform::folderMayHoldForks(folder.path));
        return true;
    }

    FolderWalk::Next visit(const FolderWalk::Entry &entry) override
    {
        // A folder that says it is one is entered without a look; it
        // counts once its entries are.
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
        sum += takenOnDisk(status);
        frees += disk.freedBy(entry.folder, entry.name, status);
        if (forks.last() && S_ISREG(status.st_mode)) {
            const quint64 fork = Platform::resourceForkSize(entry.path());
            sum += fork;
            frees.data += fork;
        }
        return FolderWalk::Next::Done;
    }

    // A folder whose entries cannot be read cannot be emptied either.
    void leave(const FolderWalk::Folder &folder, bool listed) override
    {
        struct stat status;
        if (listed && ::fstat(folder.descriptor, &status) == 0) {
            sum += takenOnDisk(status);
            frees += disk.freedBy(folder.parent, folder.name.constData(), status);
        }
        forks.removeLast();
    }

    const Platform::MountId mount;
    const std::atomic<bool> *const stop;
    const DiskUsage &disk;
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

quint64 takenOnDisk(const struct stat &status)
{
    return quint64(status.st_blocks) * 512;
}

quint64 directorySize(const QString &path, const std::atomic<bool> *stop, Rooms *frees)
{
    const TreeTop top(path);
    if (frees)
        *frees = Rooms();
    if (!top.opened)
        return 0;
    const DiskUsage disk = DiskUsage::ofDescriptor(top.holder.get());
    TreeSize size(top.mount, stop, disk);
    FolderWalk(top.policy(), size).walk(top.holder.get(), top.name, path, false);
    if (frees)
        *frees = size.frees;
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
