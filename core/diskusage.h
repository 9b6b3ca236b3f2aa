#pragma once

#include "backuptypes.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct stat;

// What a copy takes on the disk it is written to, counted as that disk
// counts its free space: each file's data in whole blocks or clusters (only
// the stretches that hold data, where the disk keeps holes), each folder's
// own blocks, and what every entry costs besides. Where the layout cannot be
// known exactly it counts more rather than less, so that a backup that the
// estimate lets start does not run out of room.
class DiskUsage
{
public:
    // A disk of 4 KiB blocks that keeps holes, as ext4 is made by default.
    DiskUsage() = default;
    // The disk that holds the folder at path; the default where it cannot
    // be reached.
    static DiskUsage ofFolder(const QString &path);
    // The disk that holds the open descriptor.
    static DiskUsage ofDescriptor(int descriptor);
    bool operator==(const DiskUsage &other) const;
    bool operator!=(const DiskUsage &other) const { return !(*this == other); }

    quint64 unit() const { return unitBytes; }
    // FAT and exFAT refuse links: the copy makes none there.
    bool makesLinks() const { return linksMade; }

    // A regular file name inside folder (AT_FDCWD: name is a path of its
    // own) whose status is status, reached through a link at name when
    // followLink says so, as the copy reaches it; it is read only where it
    // may have holes.
    quint64 file(int folder, const char *name, const struct stat &status, bool followLink = false) const;
    // So many bytes written in one go (a resource fork).
    quint64 written(quint64 bytes) const { return roundedUp(bytes); }
    // A symbolic link named name, by its own status (its size is its
    // text's).
    quint64 link(const struct stat &status, const char *name = "") const;
    // A pipe, socket or device.
    quint64 special() const { return entryBytes; }
    // What an entry named name adds to its folder's listing, its hidden
    // name during the copy included (a folder never shrinks).
    quint64 folderEntry(const QByteArray &name) const;
    // A folder whose entries add up to listing (the sum of folderEntry()).
    quint64 folder(quint64 listing) const;
    // The dated folder that holds a backup, and what a backup's start may
    // cost on the disk besides.
    quint64 backupFolder(quint64 listing) const;

    // The same, room by room: on Btrfs what goes to its data chunks and what
    // to its metadata, each in bytes of the device (all copies); on any
    // other disk all of it in data.
    Rooms fileRooms(int folder, const char *name, const struct stat &status, bool followLink = false) const;
    Rooms linkRooms(const struct stat &status, const char *name = "") const;
    Rooms specialRooms() const;
    Rooms folderRooms(quint64 listing) const;
    Rooms backupFolderRooms(quint64 listing) const;
    // What removing an entry named name, of status status, inside folder
    // frees in each room: on any disk but Btrfs the blocks it takes.
    Rooms freedBy(int folder, const char *name, const struct stat &status) const;

private:
    enum class Folders { Blocks, FatEntries, NtfsIndex };
    // How a file's data is found: ext4's or XFS's tree of extents, ext2's
    // and ext3's blocks of block numbers, NTFS's runs in file records, or
    // nothing that takes room of its own.
    enum class Mapping { Extents, XfsExtents, Indirect, Runs, None };
    class IndirectBlocks;

    quint64 roundedUp(quint64 bytes) const;
    quint64 dataStretches(int descriptor, quint64 size, quint64 *extents, IndirectBlocks *indirect) const;
    quint64 extentTree(quint64 extents) const;
    quint64 longestExtent() const;
    bool residentInRecord(const char *name, quint64 bytes) const;
    bool boundedBySourceBlocks(int folder, const char *name) const;

    quint64 unitBytes = 4096;
    quint64 blockBytes = 4096; // less than the unit on ext4 with bigalloc
    bool keepsHoles = true;
    Folders folders = Folders::Blocks;
    Mapping mapping = Mapping::Extents;
    bool linksMade = true; // FAT and exFAT refuse links
    quint64 inlineLinkBytes = 60; // a shorter link lives in its inode
    quint64 inlineFolderBytes = 0; // a folder whose entries take no more lives in its inode
    quint64 entryBytes = 0; // an inode or a record that comes out of the free space

    // Btrfs: the copies its chunks keep, and the longest file it keeps
    // inline, in its metadata.
    struct Btrfs
    {
        quint64 dataCopies = 1;
        quint64 metadataCopies = 2;
        quint64 inlineLimit = 2048;
        quint64 nodeSize = 16384;
        bool operator==(const Btrfs &other) const
        {
            return dataCopies == other.dataCopies && metadataCopies == other.metadataCopies
                && inlineLimit == other.inlineLimit && nodeSize == other.nodeSize;
        }
    };
    std::optional<Btrfs> btrfs;

    Rooms btrfsFile(int folder, const char *name, const struct stat &status, bool measured, bool followLink) const;
    quint64 btrfsMetadata(quint64 items) const;
    quint64 btrfsInlineFile(quint64 size) const;
};
