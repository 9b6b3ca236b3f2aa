#include "filesystemkind.h"

#include "handles.h"
#include "volumes.h"

#include <QFile>

#include <libudev.h>
#include <linux/magic.h>
#include <fcntl.h>
#include <memory>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Platform {

// Not all of these are in every version of linux/magic.h.
constexpr unsigned long exfatMagic = 0x2011BAB0;
constexpr unsigned long ntfsMagic = 0x5346544e; // ntfs and ntfs-3g's kernel side
constexpr unsigned long ntfs3Magic = 0x7366746e;
constexpr unsigned long hfsPlusMagic = 0x482b;
constexpr unsigned long fuseMagic = 0x65735546;
constexpr unsigned long xfsMagic = 0x58465342;

static FileSystemKind kindOf(unsigned long magic)
{
    switch (magic) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
        return FileSystemKind::Ext;
    case xfsMagic:
        return FileSystemKind::Xfs;
    case BTRFS_SUPER_MAGIC:
        return FileSystemKind::Btrfs;
    case MSDOS_SUPER_MAGIC:
        return FileSystemKind::Fat;
    case exfatMagic:
        return FileSystemKind::ExFat;
    case ntfsMagic:
    case ntfs3Magic:
        return FileSystemKind::Ntfs;
    case hfsPlusMagic:
        return FileSystemKind::HfsPlus;
    case fuseMagic:
        return FileSystemKind::Fuse;
    default:
        return FileSystemKind::Other;
    }
}

// The mount-table line of the mount that holds the descriptor.
static bool mountOfDescriptor(int descriptor, const struct stat &status, MountedVolume *volume)
{
    MountId mount;
    if (!mountOf(descriptor, &mount))
        return false;
    const QList<MountedVolume> table = mountTable();
    for (qsizetype i = table.size() - 1; i >= 0; --i) {
        const bool holds = mount.mount != 0 ? table[i].mountId == mount.mount
                                            : table[i].deviceNumber == status.st_dev;
        if (holds) {
            *volume = table[i];
            return true;
        }
    }
    return false;
}

// Bytes of the block device (its udev sysname) from offset on, where this
// process may read it.
static bool readDevice(const QByteArray &sysname, off_t offset, char *bytes, size_t count)
{
    const Handle device(::open(("/dev/" + sysname).constData(), O_RDONLY | O_CLOEXEC));
    return device && ::pread(device.get(), bytes, count, offset) == ssize_t(count);
}

namespace {
struct UdevDeleter
{
    void operator()(udev *context) const { udev_unref(context); }
    void operator()(udev_device *device) const { udev_device_unref(device); }
};
} // namespace

// What the block device carries: udev's probe of it (readable by anyone),
// or else the name in its boot sector, where the device can be read.
static FileSystemKind fuseDiskKind(const QByteArray &sysname)
{
    QByteArray type;
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (context) {
        const std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_subsystem_sysname(context.get(), "block", sysname.constData()));
        if (device)
            type = udev_device_get_property_value(device.get(), "ID_FS_TYPE");
    }
    if (type.isEmpty()) {
        char boot[11];
        if (readDevice(sysname, 0, boot, sizeof boot))
            type = QByteArray(boot + 3, 8).trimmed().toLower();
    }
    if (type == "ntfs")
        return FileSystemKind::NtfsFuse;
    if (type == "exfat")
        return FileSystemKind::ExFat;
    return FileSystemKind::Fuse;
}

static quint32 littleEndian32(const unsigned char *bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

// With bigalloc, ext4 allocates in clusters of blocks, but statfs counts in
// blocks. The superblock says the cluster; where the device cannot be read
// (a user's process), ext4's table of free clusters per block group, read
// against statfs's free blocks, gives the blocks per cluster.
static quint64 extClusterBytes(const QByteArray &sysname, const struct statfs &system, quint64 block)
{
    unsigned char super[1024];
    if (readDevice(sysname, 1024, reinterpret_cast<char *>(super), sizeof super)) {
        constexpr quint32 bigalloc = 0x200; // read-only compatible feature
        if (super[0x38] != 0x53 || super[0x39] != 0xEF)
            return block;
        const quint32 logCluster = littleEndian32(super + 0x1C);
        return (littleEndian32(super + 0x64) & bigalloc) && logCluster < 22 ? quint64(1024) << logCluster
                                                                             : block;
    }
    QFile groups(QStringLiteral("/proc/fs/ext4/%1/mb_groups").arg(QString::fromLatin1(sysname)));
    if (!groups.open(QIODevice::ReadOnly))
        return block;
    quint64 freeClusters = 0;
    // A file of /proc tells no size: read to its end.
    const QList<QByteArray> lines = groups.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith('#') || line.startsWith("#group"))
            continue;
        const qsizetype colon = line.indexOf(':');
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        freeClusters += fields.value(0).toULongLong();
    }
    if (freeClusters == 0)
        return block;
    quint64 perCluster = 1;
    // The nearest power of two: writes under way move the two counts apart a little.
    while (perCluster < 65536 && double(system.f_bfree) / double(freeClusters) > perCluster * 1.5)
        perCluster *= 2;
    return block * perCluster;
}

bool fileSystemKindOf(int descriptor, FileSystemKind *kind, quint64 *unit, quint64 *block)
{
    struct statfs system;
    struct statvfs space;
    struct stat status;
    if (::fstatfs(descriptor, &system) != 0 || ::fstatvfs(descriptor, &space) != 0
        || ::fstat(descriptor, &status) != 0)
        return false;
    *kind = kindOf(static_cast<unsigned long>(system.f_type));
    *unit = space.f_frsize > 0 ? quint64(space.f_frsize) : quint64(space.f_bsize);
    if (block)
        *block = *unit;
    if (*kind != FileSystemKind::Ext && *kind != FileSystemKind::Fuse)
        return true;
    MountedVolume mount;
    if (!mountOfDescriptor(descriptor, status, &mount))
        return true;
    if (*kind == FileSystemKind::Fuse) {
        if (mount.type == "fuseblk" && !mount.device.isEmpty())
            *kind = fuseDiskKind(mount.device);
        return true;
    }
    if (mount.type == "ext2" || mount.type == "ext3")
        *kind = FileSystemKind::ExtIndirect;
    else if (!mount.device.isEmpty())
        *unit = extClusterBytes(mount.device, system, *unit);
    return true;
}

} // namespace Platform
