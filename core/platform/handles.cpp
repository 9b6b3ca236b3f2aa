#include "handles.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio> // renameat2
#include <cstddef>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Platform {

void Handle::reset(int other)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = other;
}

FolderId idOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

// One statx() gives both the status and the mount, so a walk that keeps to
// its mount looks at each entry once, as before.
static bool statxAt(int parent, const char *name, int flags, struct stat *status, MountId *mount)
{
    struct statx x;
    const unsigned int wanted = (status ? STATX_BASIC_STATS : STATX_TYPE) | STATX_MNT_ID;
    if (::statx(parent, name, flags | AT_NO_AUTOMOUNT, wanted, &x) != 0)
        return false;
    const dev_t device = makedev(x.stx_dev_major, x.stx_dev_minor);
    if (mount)
        *mount = {device, (x.stx_mask & STATX_MNT_ID) ? quint64(x.stx_mnt_id) : 0};
    if (status) {
        *status = {};
        status->st_dev = device;
        status->st_ino = ino_t(x.stx_ino);
        status->st_mode = mode_t(x.stx_mode);
        status->st_nlink = nlink_t(x.stx_nlink);
        status->st_uid = x.stx_uid;
        status->st_gid = x.stx_gid;
        status->st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
        status->st_size = off_t(x.stx_size);
        status->st_blksize = blksize_t(x.stx_blksize);
        status->st_blocks = blkcnt_t(x.stx_blocks);
        status->st_atim = {time_t(x.stx_atime.tv_sec), long(x.stx_atime.tv_nsec)};
        status->st_mtim = {time_t(x.stx_mtime.tv_sec), long(x.stx_mtime.tv_nsec)};
        status->st_ctim = {time_t(x.stx_ctime.tv_sec), long(x.stx_ctime.tv_nsec)};
    }
    return true;
}

bool mountOf(int descriptor, MountId *mount)
{
    return statxAt(descriptor, "", AT_EMPTY_PATH, nullptr, mount);
}

bool mountOfPath(const QByteArray &path, MountId *mount)
{
    return statxAt(AT_FDCWD, path.constData(), 0, nullptr, mount);
}

static Handle openAt(int parent, const char *name, int flags, bool followLink)
{
    if (!followLink)
        flags |= O_NOFOLLOW;
    int descriptor;
    do
        descriptor = ::openat(parent, name, flags | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    return Handle(descriptor);
}

Handle openFolder(int parent, const QByteArray &name, bool followLink)
{
    return openFolder(parent, name.constData(), followLink);
}

Handle openFolder(int parent, const char *name, bool followLink)
{
    return openAt(parent, name, O_RDONLY | O_DIRECTORY, followLink);
}

Handle openForReading(int parent, const QByteArray &name, bool followLink)
{
    // Not blocking: a pipe put in a file's place must not hold the walk.
    return openAt(parent, name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK, followLink);
}

Handle openHolder(const QByteArray &path, QByteArray *name)
{
    const qsizetype slash = path.lastIndexOf('/');
    *name = path.mid(slash + 1);
    if (slash < 0)
        return openFolder(AT_FDCWD, ".", true);
    return openFolder(AT_FDCWD, slash == 0 ? QByteArray("/") : path.left(slash), true);
}

Handle createFile(int parent, const QByteArray &name)
{
    int descriptor;
    do
        descriptor = ::openat(parent, name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (descriptor < 0 && errno == EINTR);
    return Handle(descriptor);
}

bool renameNew(int folder, const QByteArray &from, const QByteArray &to, bool *oldNameStays)
{
    *oldNameStays = false;
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems that cannot rename without replacing (FUSE, some
    // drivers): a second link never replaces either.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) == 0) {
        *oldNameStays = true;
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Nor links: only this run writes into its backup folder, so a look
    // before the rename is as good.
    struct stat status;
    if (::fstatat(folder, to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
}

bool statAt(int parent, const QByteArray &name, struct stat *status, bool followLink)
{
    return statAt(parent, name.constData(), status, followLink);
}

bool statAt(int parent, const char *name, struct stat *status, bool followLink)
{
    return ::fstatat(parent, name, status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool statAt(int parent, const char *name, struct stat *status, MountId *mount)
{
    return statxAt(parent, name, AT_SYMLINK_NOFOLLOW, status, mount);
}

// Names in the order of the walks: ignoring case, then by their bytes.
static bool comesBefore(const QString &a, const QByteArray &aBytes, const QString &b,
                        const QByteArray &bBytes)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : aBytes < bBytes;
}

bool FolderListing::read(int folder)
{
    records.clear();
    entries.clear();
    const Handle own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own)
        return false;
    // The records as the system writes them, one large step after another
    // into a buffer that each thread keeps for this; the listing keeps a
    // copy of what it got. A folder of a few hundred entries takes one call.
    constexpr size_t step = 64 * 1024;
    thread_local const std::unique_ptr<char[]> buffer(new char[step]);
    for (;;) {
        const ssize_t got = ::getdents64(own.get(), buffer.get(), step);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int errnum = errno;
            records.clear();
            errno = errnum;
            return false;
        }
        if (got == 0)
            break;
        records.append(buffer.get(), qsizetype(got));
    }
    const qsizetype used = records.size();

    // The buffer no longer moves: the entries point into it. Records are
    // read field by field, whatever the copy's alignment.
    const char *const start = records.constData();
    for (qsizetype at = 0; at < used;) {
        const char *const record = start + at;
        unsigned short length;
        std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
        at += length;
        const char *const name = record + offsetof(struct dirent64, d_name);
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entries.append({name, static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)])});
    }
    return true;
}

void FolderListing::sortByName()
{
    struct Named
    {
        QString text;
        QByteArray bytes;
        FolderEntry entry;
    };
    QList<Named> sorted;
    sorted.reserve(entries.size());
    for (const FolderEntry &entry : std::as_const(entries)) {
        const QByteArray bytes = QByteArray::fromRawData(entry.name, qsizetype(std::strlen(entry.name)));
        sorted.append({QFile::decodeName(bytes), bytes, entry});
    }
    std::sort(sorted.begin(), sorted.end(), [](const Named &a, const Named &b) {
        return comesBefore(a.text, a.bytes, b.text, b.bytes);
    });
    for (qsizetype i = 0; i < sorted.size(); ++i)
        entries[i] = sorted[i].entry;
}

bool linkText(int parent, const QByteArray &name, QByteArray *text)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(parent, name.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return false;
        if (length < buffer.size()) {
            buffer.truncate(length);
            *text = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool syncFolder(int folder)
{
    int result;
    do
        result = ::fsync(folder);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

bool writeBackData(int file)
{
    int result;
    do
        result = ::sync_file_range(file, 0, 0,
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                       | SYNC_FILE_RANGE_WAIT_AFTER);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

bool syncFileSystem(int descriptor)
{
    return ::syncfs(descriptor) == 0;
}

bool takesWrites(int folder)
{
    // An unnamed file leaves nothing behind, whatever happens next.
    int probe;
    do
        probe = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    while (probe < 0 && errno == EINTR);
    if (probe >= 0) {
        ::close(probe);
        return true;
    }
    if (errno == EROFS || errno == EIO)
        return false;
    struct statvfs status;
    if (::fstatvfs(folder, &status) == 0 && (status.f_flag & ST_RDONLY) != 0) {
        errno = EROFS;
        return false;
    }
    return true;
}

bool fileSystemSyncIsDurable(int descriptor)
{
    struct statfs fileSystem;
    if (::fstatfs(descriptor, &fileSystem) != 0)
        return false;
    switch (fileSystem.f_type) {
    // syncfs() commits the journal or log, or, on ext2 and ext4 without a
    // journal, writes every inode and then the device's own blocks; the
    // flush after it keeps all of that.
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    // The kernel's FAT and exFAT drivers write each file's directory entry
    // and the allocation tables into the device's blocks, and syncfs()
    // writes those and waits; their sync sends the disk no flush, the
    // flush after it does. exFAT marks the volume clean there under the
    // same lock that every change takes, so never halfway.
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return true;
    // FUSE (exfat-fuse, ntfs-3g): syncfs() asks the daemon for no flush,
    // so nothing need reach the disk. ntfs3 marks the volume clean in its
    // sync while other files are still being changed, so a cut after it
    // leaves a damaged volume that says it is clean. Every other file
    // system: not known to hold.
    default:
        return false;
    }
}

int raiseDescriptorLimit(int wanted)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(wanted)) {
        const rlim_t raised = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted)
                                                              : std::min(rlim_t(wanted), limit.rlim_max);
        if (raised > limit.rlim_cur) {
            limit.rlim_cur = raised;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::getrlimit(RLIMIT_NOFILE, &limit);
        }
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX) ? INT_MAX : int(limit.rlim_cur);
}

void allowRemovalInside(int folder)
{
    constexpr mode_t needed = S_IWUSR | S_IXUSR;
    struct stat status;
    if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & needed) != needed)
        ::fchmod(folder, (status.st_mode & 07777) | needed);
}

} // namespace Platform
