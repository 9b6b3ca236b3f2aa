#pragma once

#include <QtGlobal>

// What one source takes; all bits set means "not computed yet".
struct SourceSize
{
    static constexpr quint64 notComputed = ~quint64(0);
    // Bytes of data the copy reads and writes: what its progress counts.
    quint64 size = notComputed;
    // Bytes its copy takes on the target disk, as that disk counts them:
    // what the space check and the pages count.
    quint64 onDisk = notComputed;
};

// One old backup folder that the measurement found.
struct DeleteCandidate
{
    bool proposed = false;
    bool selected = false;
    quint64 size = 0; // bytes its removal frees: the blocks its tree takes
};
