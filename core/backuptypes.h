#pragma once

#include <QtGlobal>

// Bytes in each room of a disk. Btrfs gives file data chunks of their own
// and keeps everything else, small files whole, in metadata chunks, each
// with its own free room; any other disk has one room, all of it in data.
struct Rooms
{
    quint64 data = 0;
    quint64 metadata = 0;

    quint64 total() const { return data + metadata; }
    Rooms &operator+=(const Rooms &other)
    {
        data += other.data;
        metadata += other.metadata;
        return *this;
    }
};

// What one source takes; all bits set means "not computed yet".
struct SourceSize
{
    static constexpr quint64 notComputed = ~quint64(0);
    // Bytes of data the copy reads and writes: what its progress counts.
    quint64 size = notComputed;
    // Bytes its copy takes on the target disk, as that disk counts them:
    // what the space check and the pages count.
    quint64 onDisk = notComputed;
    // The part of onDisk that goes to a Btrfs disk's metadata room.
    quint64 inMetadata = 0;
};

// One old backup folder that the measurement found.
struct DeleteCandidate
{
    DeleteCandidate() = default;
    // One on a disk of one room: its blocks are all its removal frees.
    DeleteCandidate(bool proposed, bool selected, quint64 size)
        : proposed(proposed), selected(selected), size(size), taken(size), frees{size, 0}
    {
    }

    bool proposed = false;
    bool selected = false;
    // Bytes its removal frees where the backup lacks room: the blocks its
    // tree takes; on Btrfs what it frees in the rooms that are short.
    quint64 size = 0;
    quint64 taken = 0; // the blocks its tree takes, as its deletion counts them
    Rooms frees; // what its removal frees in each room
};
