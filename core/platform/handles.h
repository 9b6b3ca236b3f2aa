#pragma once

#include "layerguard.h"

#include <QByteArray>
#include <QList>

#include <utility>

#include <sys/stat.h>

// Files and folders reached through the descriptor of the folder that holds
// them, by name as bytes: names need not be valid UTF-8 and whole paths may
// be longer than the system accepts in one call.
namespace Platform {

// An open descriptor, closed when the handle goes.
class Handle
{
public:
    Handle() = default;
    explicit Handle(int descriptor) : descriptor(descriptor) {}
    Handle(Handle &&other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        reset(std::exchange(other.descriptor, -1));
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }

    int get() const { return descriptor; }
    explicit operator bool() const { return descriptor >= 0; }
    void reset(int other = -1);

private:
    int descriptor = -1;
};

// A folder's identity on its file system.
struct FolderId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &other) const
    {
        return device == other.device && inode == other.inode;
    }
};
FolderId idOf(const struct stat &status);

// The mount that holds an entry. A folder bind-mounted from the same file
// system keeps its device number; only the mount tells it from the folder
// around it. A Btrfs subvolume has a device number of its own inside the
// same mount, so the device counts only where the kernel tells no mount.
struct MountId
{
    dev_t device = 0;
    quint64 mount = 0; // 0 where the kernel does not say (before Linux 5.8)
    bool operator==(const MountId &other) const
    {
        if (mount != 0 && other.mount != 0)
            return mount == other.mount;
        return device == other.device;
    }
    bool operator!=(const MountId &other) const { return !(*this == other); }
};
// The mount of an open descriptor; false with errno.
bool mountOf(int descriptor, MountId *mount);
// The mount of the entry at path, links followed; false with errno.
bool mountOfPath(const QByteArray &path, MountId *mount);

// name inside the folder parent (AT_FDCWD: name is a path of its own). A
// link at name is followed only with followLink. On failure the handle is
// empty and errno says why.
Handle openFolder(int parent, const QByteArray &name, bool followLink);
Handle openFolder(int parent, const char *name, bool followLink);
Handle openForReading(int parent, const QByteArray &name, bool followLink);
// The folder that holds the entry at path, opened with links followed, and
// the entry's own name in it; a path without "/" lies in the working folder.
Handle openHolder(const QByteArray &path, QByteArray *name);
// A new file that nothing was at, for writing.
Handle createFile(int parent, const QByteArray &name);
// Gives the entry from inside folder the name to, which nothing may hold
// yet; false with errno (EEXIST when something does). Where the file system
// can only add the new name as a second link, the entry keeps its old name
// as well and *oldNameStays is true: its removal is the caller's, who can
// tell the user when it fails.
bool renameNew(int folder, const QByteArray &from, const QByteArray &to, bool *oldNameStays);

bool statAt(int parent, const QByteArray &name, struct stat *status, bool followLink);
bool statAt(int parent, const char *name, struct stat *status, bool followLink);
// As statAt() without following a link, telling the entry's mount as well.
bool statAt(int parent, const char *name, struct stat *status, MountId *mount);

// One entry of a listing: its name, ending in a zero byte, and its type as
// the listing tells it (DT_DIR, DT_REG, DT_LNK, ..., or DT_UNKNOWN where the
// file system does not say; then only a look at the entry tells).
struct FolderEntry
{
    const char *name;
    unsigned char type;
};

// All entries of an open folder but "." and "..", read in large steps
// straight from the system into one buffer: no allocation per name. The
// names live as long as the listing, or until it reads again.
class FolderListing
{
public:
    // Reads the whole folder through a descriptor of its own, so that the
    // caller's stays as it was. The entries come in the file system's own
    // order. False with errno, and no entries, when it cannot be listed.
    bool read(int folder);

    // The order shown to the user: ignoring case, then by bytes.
    void sortByName();

    qsizetype size() const { return entries.size(); }
    const FolderEntry *begin() const { return entries.constData(); }
    const FolderEntry *end() const { return entries.constData() + entries.size(); }

private:
    QByteArray records;
    QList<FolderEntry> entries;
};

// The bytes a symbolic link holds; false with errno when it cannot be read.
bool linkText(int parent, const QByteArray &name, QByteArray *text);

// Flushes a folder's entries to the disk.
bool syncFolder(int folder);

// Writes an open file's data to the disk and waits until it is there: its
// own write errors show here, false with errno. Neither the file's metadata
// nor the disk's cache is flushed.
bool writeBackData(int file);
// Writes everything of the file system that holds descriptor to the disk
// and waits: every file, folder and its own records, whoever wrote them.
// False with errno when any of it could not be written since the last call
// through descriptor (another program's failed write too).
bool syncFileSystem(int descriptor);
// Whether the file system that holds folder still takes writes; false,
// with errno (EROFS or EIO), where it went read-only or was shut down, as a
// disk that failed its flushes may leave it. A file system that cannot make
// an unnamed file to try with takes them unless it is mounted read-only.
bool takesWrites(int folder);
// Whether syncFileSystem() followed by one flush of any of its files makes
// every file and folder written on it before durable, data and metadata,
// on the file system that holds descriptor. Where not, each needs its own
// flush.
bool fileSystemSyncIsDurable(int descriptor);

// Raises this process's soft limit on open descriptors to wanted, never
// past the hard limit, and returns the soft limit then in force.
int raiseDescriptorLimit(int wanted);

// Gives an open folder that this process's user owns the owner's write and
// search bits, which removing its entries through it needs; a folder of
// someone else's stays as it is. A failure shows in the removals that follow.
void allowRemovalInside(int folder);

} // namespace Platform
