#include "diskusage.h"

#include "filedata.h"
#include "platform/btrfsspace.h"
#include "platform/filesystemkind.h"
#include "platform/handles.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

namespace {

// ext4's longest extent of written data, and the extents one block of its
// extent tree holds; four fit in the inode itself.
constexpr quint64 longestExtent = quint64(128) << 20;
constexpr quint64 extentsPerBlock = 340;
constexpr quint64 extentsInInode = 4;

// "." and ".." in a folder's first block.
constexpr quint64 dotEntries = 24;

// The copy writes each file first under ".<name>.tolva-<run>-<number>".
constexpr int hiddenNameExtra = 21;

quint64 ceilDiv(quint64 bytes, quint64 unit)
{
    return (bytes + unit - 1) / unit;
}

// An ext4 (and XFS, Btrfs) folder entry: 8 bytes and the name, to 4 bytes.
quint64 blockEntry(qsizetype nameBytes)
{
    return 8 + ((quint64(nameBytes) + 3) & ~quint64(3));
}

// A FAT or exFAT entry set of 32-byte entries for a name of so many UTF-16
// units: exFAT's file, stream and one name entry per 15 units, or VFAT's
// short entry and one long entry per 13, whichever is longer.
quint64 fatEntry(qsizetype units)
{
    const quint64 n = quint64(units);
    return 32 * std::max(1 + ceilDiv(n, 13), 2 + ceilDiv(n, 15));
}

// Btrfs keeps each entry as items in the leaves of its trees: an item's
// header and its body, in bytes. A file: its inode, and per extent of data a
// file extent item, its reference in the extent tree and its checksums; or
// one inline extent holding the data itself. A name: the inode's reference
// back to its folder, and the folder's entry twice, by name and by index;
// the index of the copy's hidden name leaves its gap in the leaves, since a
// renamed entry gets a new index after all the others.
constexpr quint64 btrfsItemHeader = 25;
constexpr quint64 btrfsInode = btrfsItemHeader + 160;
constexpr quint64 btrfsExtent = 2 * (btrfsItemHeader + 53) + btrfsItemHeader;
constexpr quint64 btrfsInlineExtent = btrfsItemHeader + 21;
// A sector's checksum is 4 bytes, in a tree that a stream of writes leaves
// about half full.
constexpr quint64 btrfsChecksumPerSector = 8;
constexpr quint64 btrfsSector = 4096;
constexpr quint64 btrfsLeafHeader = 101;
constexpr quint64 btrfsLeafUpkeep = 33 + btrfsItemHeader + 33;

quint64 btrfsNameItems(qsizetype nameBytes)
{
    const quint64 n = quint64(nameBytes);
    return (btrfsItemHeader + 10 + n) + 3 * (btrfsItemHeader + 30 + n);
}

} // namespace

DiskUsage DiskUsage::ofFolder(const QString &path)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    return folder ? ofDescriptor(folder.get()) : DiskUsage();
}

DiskUsage DiskUsage::ofDescriptor(int descriptor)
{
    DiskUsage usage;
    Platform::FileSystemKind kind;
    quint64 unit;
    if (!Platform::fileSystemKindOf(descriptor, &kind, &unit))
        return usage;
    usage.unitBytes = std::max<quint64>(unit, 512);
    using Kind = Platform::FileSystemKind;
    usage.extentBlocks = kind == Kind::Ext;
    switch (kind) {
    case Kind::Ext:
        break;
    case Kind::Xfs:
        usage.entryBytes = 512; // inodes come in chunks out of the free space
        break;
    case Kind::Btrfs: {
        usage.entryBytes = 1024; // inode, names and extent items, twice over
        Platform::BtrfsSpace space;
        if (Platform::btrfsSpaceOf(descriptor, &space))
            usage.btrfs = Btrfs{space.dataCopies, space.metadataCopies, space.inlineLimit, space.nodeSize};
        break;
    }
    case Kind::Fat:
    case Kind::ExFat:
    case Kind::Fuse: // exfat-fuse, as users' disks mostly are
        usage.keepsHoles = false;
        usage.folders = Folders::FatEntries;
        usage.linksMade = kind == Kind::Fuse;
        usage.inlineLinkBytes = 0;
        break;
    case Kind::Ntfs:
    case Kind::HfsPlus:
    case Kind::Other:
        usage.keepsHoles = false;
        usage.inlineLinkBytes = 0;
        usage.entryBytes = kind == Kind::Ntfs ? 1024 : 0; // a record of the MFT
        break;
    }
    return usage;
}

quint64 DiskUsage::taken(const struct stat &status)
{
    return quint64(status.st_blocks) * 512;
}

bool DiskUsage::operator==(const DiskUsage &other) const
{
    return unitBytes == other.unitBytes && keepsHoles == other.keepsHoles && folders == other.folders
        && extentBlocks == other.extentBlocks && linksMade == other.linksMade
        && inlineLinkBytes == other.inlineLinkBytes && entryBytes == other.entryBytes && btrfs == other.btrfs;
}

quint64 DiskUsage::roundedUp(quint64 bytes) const
{
    return ceilDiv(bytes, unitBytes) * unitBytes;
}

quint64 DiskUsage::extentTree(quint64 extents) const
{
    return extentBlocks && extents > extentsInInode ? ceilDiv(extents, extentsPerBlock) * unitBytes : 0;
}

quint64 DiskUsage::file(int folder, const char *name, const struct stat &status) const
{
    const quint64 size = quint64(status.st_size);
    if (size == 0)
        return entryBytes;
    // Fewer blocks than bytes: holes, or data the source keeps compressed
    // or inline; only a look at the stretches of data tells.
    if (keepsHoles && taken(status) < size) {
        const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
        const Platform::Handle input = Platform::openForReading(folder, bytes, false);
        if (input) {
            quint64 extents = 0;
            const quint64 data = dataStretches(input.get(), size, &extents);
            return data + extentTree(extents) + entryBytes;
        }
    }
    return roundedUp(size) + extentTree(ceilDiv(size, longestExtent)) + entryBytes;
}

// The units that the stretches of data touch, each counted once: the copy
// writes those and leaves the rest holes.
quint64 DiskUsage::dataStretches(int descriptor, quint64 size, quint64 *extents) const
{
    quint64 taken = 0;
    quint64 covered = 0; // units before this offset are counted
    quint64 offset = 0;
    while (offset < size) {
        quint64 end;
        const quint64 data = nextData(descriptor, offset, size, &end);
        if (data >= size)
            break;
        const quint64 first = std::max(data / unitBytes * unitBytes, covered);
        const quint64 last = roundedUp(end);
        if (last > first)
            taken += last - first;
        covered = std::max(covered, last);
        *extents += ceilDiv(end - data, longestExtent);
        offset = end;
    }
    return taken;
}

quint64 DiskUsage::link(const struct stat &status) const
{
    if (!linksMade)
        return 0;
    const quint64 text = quint64(status.st_size);
    return (text < inlineLinkBytes ? 0 : roundedUp(std::max<quint64>(text, 1))) + entryBytes;
}

quint64 DiskUsage::listed(const QByteArray &name) const
{
    if (btrfs)
        return btrfsNameItems(name.size());
    if (folders == Folders::FatEntries) {
        const qsizetype units = QString::fromUtf8(name).size();
        return fatEntry(units) + fatEntry(units + hiddenNameExtra);
    }
    return blockEntry(name.size()) + blockEntry(std::min<qsizetype>(name.size() + hiddenNameExtra, NAME_MAX));
}

quint64 DiskUsage::folder(quint64 listing) const
{
    if (folders == Folders::FatEntries)
        return std::max<quint64>(1, ceilDiv(listing + 64, unitBytes)) * unitBytes + entryBytes;
    // A folder of more than one block is indexed: a root block, and leaves
    // that a split may leave half full.
    const quint64 bytes = dotEntries + listing;
    if (bytes <= unitBytes)
        return unitBytes + entryBytes;
    return (1 + ceilDiv(bytes, unitBytes / 2)) * unitBytes + entryBytes;
}

// Btrfs, room by room. Everything but the data of extents lives in the
// metadata, in as many copies as its chunks keep.

Rooms DiskUsage::fileRooms(int folder, const char *name, const struct stat &status) const
{
    if (btrfs)
        return btrfsFile(folder, name, status, false);
    return {file(folder, name, status), 0};
}

Rooms DiskUsage::linkRooms(const struct stat &status) const
{
    if (btrfs) // the text is kept inline
        return {0, btrfsMetadata(btrfsInode + btrfsInlineExtent + quint64(status.st_size))};
    return {link(status), 0};
}

Rooms DiskUsage::specialRooms() const
{
    if (btrfs)
        return {0, btrfsMetadata(btrfsInode)};
    return {special(), 0};
}

Rooms DiskUsage::folderRooms(quint64 listing) const
{
    if (btrfs)
        return {0, btrfsMetadata(btrfsInode + listing)};
    return {folder(listing), 0};
}

Rooms DiskUsage::freedBy(int folder, const char *name, const struct stat &status) const
{
    if (!btrfs)
        return {taken(status), 0};
    const Rooms names{0, btrfsMetadata(btrfsNameItems(qsizetype(qstrlen(name))))};
    Rooms freed;
    if (S_ISREG(status.st_mode))
        freed = btrfsFile(folder, name, status, true);
    else if (S_ISLNK(status.st_mode))
        freed = linkRooms(status);
    else
        freed = specialRooms(); // a folder's own items; its entries count on their own
    freed += names;
    return freed;
}

// What a file takes: inline when it is short enough, else its data in whole
// sectors. measured: the file is one Btrfs holds, and its blocks and its
// extent map tell what it takes; otherwise it is one the copy is to write.
Rooms DiskUsage::btrfsFile(int folder, const char *name, const struct stat &status, bool measured) const
{
    const quint64 size = quint64(status.st_size);
    if (size == 0)
        return {0, btrfsMetadata(btrfsInode)};
    bool isInline = size <= btrfs->inlineLimit;
    quint64 data = 0;
    quint64 extents = 0;
    if (measured) {
        // Its blocks count inline data too: only the extent map tells.
        if (size < btrfsSector) {
            const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
            const Platform::Handle input = Platform::openForReading(folder, bytes, false);
            if (input)
                Platform::keptInline(input.get(), &isInline);
        }
        data = isInline ? 0 : taken(status);
        extents = ceilDiv(data, longestExtent);
    } else if (!isInline) {
        const Platform::Handle input = taken(status) < size
            ? Platform::openForReading(folder, QByteArray::fromRawData(name, qsizetype(qstrlen(name))), false)
            : Platform::Handle();
        if (input) {
            data = dataStretches(input.get(), size, &extents);
        } else {
            data = roundedUp(size);
            extents = ceilDiv(size, longestExtent);
        }
    }
    if (isInline)
        return {0, btrfsInlineFile(size)};
    const quint64 items = btrfsInode + extents * btrfsExtent + ceilDiv(data, btrfsSector) * btrfsChecksumPerSector;
    return {data * btrfs->dataCopies, btrfsMetadata(items)};
}

// Items of so many bytes in the leaves, which a tree of small items keeps
// about four fifths full, in every copy.
quint64 DiskUsage::btrfsMetadata(quint64 items) const
{
    return ceilDiv(items * 5, 4) * btrfs->metadataCopies;
}

// A file kept inline: its inode and its data pack more tightly, but a leaf
// holds only whole items, one or two of them when the leaves are small
// (--mixed makes them a sector).
quint64 DiskUsage::btrfsInlineFile(quint64 size) const
{
    const quint64 items = btrfsInode + btrfsInlineExtent + size;
    const quint64 room = btrfs->nodeSize - btrfsLeafHeader;
    const quint64 perLeaf = std::max<quint64>(1, room / items);
    // A leaf also takes its pointer in the node above and its item in the
    // extent tree.
    const quint64 leaf = btrfs->nodeSize + btrfsLeafUpkeep;
    return std::max(ceilDiv(items * 9, 8), ceilDiv(leaf, perLeaf)) * btrfs->metadataCopies;
}
