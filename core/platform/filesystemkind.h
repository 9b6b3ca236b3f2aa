#pragma once

#include "layerguard.h"

#include <QtGlobal>

namespace Platform {

// The file systems whose layout the space estimate knows. ext2 and ext3
// map a file's blocks through blocks of block numbers, ext4 through a tree
// of extents. NTFS through ntfs-3g and exFAT through exfat-fuse both mount
// as "fuseblk"; what the disk carries tells them apart. Fuse: a FUSE file
// system whose disk says nothing known.
enum class FileSystemKind { Ext, ExtIndirect, Xfs, Btrfs, Fat, ExFat, Ntfs, NtfsFuse, HfsPlus, Fuse, Other };

// The kind of the file system that holds the open descriptor, and the unit
// it allocates in (a block, or on ext4 with bigalloc a cluster of blocks,
// which statvfs does not tell); block, when given, gets the block itself.
// False with errno when it cannot be read.
bool fileSystemKindOf(int descriptor, FileSystemKind *kind, quint64 *unit, quint64 *block = nullptr);

} // namespace Platform
