/*
 * Reads the Btrfs space figures for a target folder and does the room arithmetic that decides
 * whether a backup fits. ofFolder and usedRooms open the folder and ask btrfsSpaceOf for its
 * figures. When either step fails they fall back to one room of oneRoom bytes or to empty Rooms.
 * lacking and inShortRooms compare needed against free room by room, using unsigned subtraction
 * that is read as signed.
 */
#include "targetspace.h"

#include "platform/btrfsspace.h"
#include "platform/handles.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>

FreeRooms FreeRooms::ofFolder(const QString &path, quint64 oneRoom)
{
    FreeRooms rooms;
    rooms.data = oneRoom;
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    Platform::BtrfsSpace space;
    if (!folder || !Platform::btrfsSpaceOf(folder.get(), &space))
        return rooms;
    if (space.mixed) {
        // Data and metadata share their chunks: one room again.
        rooms.data = space.metadataFree + space.unallocated;
        return rooms;
    }
    rooms.twoRooms = true;
    rooms.data = space.dataFree;
    rooms.metadata = space.metadataFree;
    rooms.unallocated = space.unallocated;
    return rooms;
}

Rooms usedRooms(const QString &path)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    Platform::BtrfsSpace space;
    if (!folder || !Platform::btrfsSpaceOf(folder.get(), &space))
        return Rooms();
    return {space.dataUsed, space.metadataUsed};
}

quint64 lacking(const Rooms &needed, const FreeRooms &free, const Rooms &freed)
{
    // Wraps around when free plus freed exceed needed: needed 100, free 80, freed 30 gives 2^64 −
    // 10, which reads as −10.
    if (!free.twoRooms)
        return needed.total() - free.data - freed.total();
    // Each room's own lack; the unallocated space makes up for both.
    const qint64 data = qint64(needed.data - free.data - freed.data);
    const qint64 metadata = qint64(needed.metadata - free.metadata - freed.metadata);
    const qint64 unallocated = qint64(free.unallocated);
    if (data <= 0 && metadata <= 0) // both fit: what is to spare in the fuller one
        return quint64(std::max(data, metadata) - unallocated);
    // Only the rooms that fall short add to the lack: data short by 30, metadata with 10 to spare
    // and unallocated 20 give 30 − 20 = 10.
    return quint64(std::max<qint64>(data, 0) + std::max<qint64>(metadata, 0) - unallocated);
}

quint64 inShortRooms(const Rooms &freed, const Rooms &needed, const FreeRooms &free)
{
    if (!free.twoRooms)
        return freed.total();
    quint64 counted = 0;
    // A room's freed bytes count only when that room alone, without freed or unallocated space,
    // cannot hold what it needs.
    if (qint64(needed.data - free.data) > 0)
        counted += freed.data;
    if (qint64(needed.metadata - free.metadata) > 0)
        counted += freed.metadata;
    return counted;
}
