#include "filesystemkind.h"

#include <linux/magic.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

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

bool fileSystemKindOf(int descriptor, FileSystemKind *kind, quint64 *unit)
{
    struct statfs system;
    struct statvfs space;
    if (::fstatfs(descriptor, &system) != 0 || ::fstatvfs(descriptor, &space) != 0)
        return false;
    *kind = kindOf(static_cast<unsigned long>(system.f_type));
    *unit = space.f_frsize > 0 ? quint64(space.f_frsize) : quint64(space.f_bsize);
    return true;
}

} // namespace Platform
