#pragma once

#include "layerguard.h"

#include <QtGlobal>

#include <functional>

namespace Platform {

// The bytes available to the user on the file system that holds the open
// descriptor (statvfs); false when they cannot be read.
bool availableSpace(int descriptor, quint64 *available);

// XFS and Btrfs give back what a removal freed only after the removal has
// returned: XFS frees the extents of a large file in the background, Btrfs
// when its transaction commits. On those, brings the accounting of the file
// system that holds descriptor up to date (syncfs) and reads its available
// space, again and again, until given() accepts the reading, the space has
// stopped rising, or a few seconds have passed; stopped() ends the wait at
// its next reading. Elsewhere, and when the space cannot be read, returns
// at once: ext4, FAT, exFAT and FUSE file systems free as they remove.
void awaitReleasedSpace(int descriptor, const std::function<bool(quint64 available)> &given,
                        const std::function<bool()> &stopped);

} // namespace Platform
