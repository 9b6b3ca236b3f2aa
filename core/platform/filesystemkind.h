#pragma once

#include "layerguard.h"

#include <QtGlobal>

namespace Platform {

// The file systems whose layout the space estimate knows. A FUSE file
// system (exfat-fuse, ntfs-3g) does not say what it serves.
enum class FileSystemKind { Ext, Xfs, Btrfs, Fat, ExFat, Ntfs, HfsPlus, Fuse, Other };

// The kind of the file system that holds the open descriptor, and the unit
// it allocates in (statvfs's fragment size: a block or a cluster); false
// with errno when it cannot be read.
bool fileSystemKindOf(int descriptor, FileSystemKind *kind, quint64 *unit);

} // namespace Platform
