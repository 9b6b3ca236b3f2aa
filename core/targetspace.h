#pragma once

#include "backuptypes.h"

#include <QString>

// The free room of a target disk. Most disks have one room: all of it is
// data. Btrfs has the room left in its data chunks and the room left in its
// metadata chunks, and unallocated space that either can grow into, once.
struct FreeRooms
{
    bool twoRooms = false;
    quint64 data = 0;
    quint64 metadata = 0;
    quint64 unallocated = 0;

    // The rooms of the disk that holds the folder at path; a disk of one
    // room, free bytes oneRoom, where it is no Btrfs of two rooms. Safe from
    // any thread.
    static FreeRooms ofFolder(const QString &path, quint64 oneRoom);
};

// What each room of the Btrfs disk that holds the folder at path holds now,
// in bytes of the device (a mixed room counts as metadata); none on any
// other disk.
Rooms usedRooms(const QString &path);

// What needed lacks on a disk of free rooms once freed is given back, as an
// unsigned difference: read as signed, zero or less means it fits. On a disk
// of one room that is needed less free less freed.
quint64 lacking(const Rooms &needed, const FreeRooms &free, const Rooms &freed = Rooms());

// The part of freed in the rooms where needed exceeds free: what counts
// against the lack. All of it on a disk of one room.
quint64 inShortRooms(const Rooms &freed, const Rooms &needed, const FreeRooms &free);
