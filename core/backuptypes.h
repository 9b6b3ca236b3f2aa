#pragma once

#include <QtGlobal>

// Byte count of one source; all bits set means "not computed yet".
struct SourceSize
{
    static constexpr quint64 notComputed = ~quint64(0);
    quint64 size = notComputed;
};

// One old backup folder that the measurement found.
struct DeleteCandidate
{
    bool proposed = false;
    bool selected = false;
    quint64 size = 0;
};
