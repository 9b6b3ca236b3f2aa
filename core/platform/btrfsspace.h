#pragma once

#include "layerguard.h"

#include <QtGlobal>

namespace Platform {

// A Btrfs volume's free space as Btrfs keeps it: room left inside the chunks
// it has given to file data and to metadata, and the device space in no
// chunk yet, which either can grow into. All in bytes of the devices, so
// that a room kept in two copies shows what its copies take.
struct BtrfsSpace
{
    quint64 dataFree = 0;
    quint64 metadataFree = 0; // less the reserve Btrfs keeps for itself
    quint64 unallocated = 0;
    // What the chunks hold (mixed ones count as metadata).
    quint64 dataUsed = 0;
    quint64 metadataUsed = 0;
    // Copies each kind of chunk keeps of what it holds (DUP, RAID1: 2).
    quint64 dataCopies = 1;
    quint64 metadataCopies = 1;
    bool mixed = false; // data and metadata share their chunks (mkfs --mixed)
    quint64 inlineLimit = 0; // longest file kept whole in the metadata
    quint64 nodeSize = 16384; // the size of a leaf of its trees
};

// The space of the Btrfs volume that holds the open descriptor; false with
// errno when it is no Btrfs or cannot be read. Safe from any thread.
bool btrfsSpaceOf(int descriptor, BtrfsSpace *space);

// Whether the open regular file keeps its data inline in the metadata
// (FIEMAP's inline flag); false when it does not or cannot say.
bool keptInline(int descriptor, bool *isInline);

} // namespace Platform
