#include "diskusage.h"

#include "filedata.h"
#include "hiddenname.h"
#include "platform/btrfsspace.h"
#include "platform/filesystemkind.h"
#include "platform/handles.h"
#include "treewalks.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// ext4's longest extent of written data in blocks.
constexpr quint64 longestExtentBlocks = 32768;

// A tree of extents: the extents the inode itself holds, and a block's
// header and entries. Leaves split as a file grows end up about half full.
struct ExtentTree
{
    quint64 inInode;
    quint64 header;
    quint64 entry;
};
constexpr ExtentTree ext4Tree{4, 12, 12};
constexpr ExtentTree xfsTree{9, 72, 16}; // a 512-byte inode, its data fork sharing room

// ext2 and ext3: the block numbers the inode holds itself.
constexpr quint64 directBlocks = 12;

// "." and ".." in a folder's first block.
constexpr quint64 dotEntries = 24;

// An NTFS file record and what it holds besides the data of a small file:
// its header, standard information and data attribute (the name's
// attribute comes on top); ntfs-3g keeps data that fits there in the record.
constexpr quint64 ntfsRecord = 1024;
constexpr quint64 ntfsRecordOwn = 288;
// The folder's index, while small enough, lives in its record too.
constexpr quint64 ntfsIndexInRecord = 400;
constexpr quint64 ntfsIndexBlock = 4096;
// The MFT grows in steps: 16 records on a disk in use, 48 KiB for the first
// entry made on a fresh one. A backup may need one step whatever it holds.
constexpr quint64 ntfsMftStep = 48 * 1024;

// NTFS's runs of a file: a run of data and the hole after it, and what of
// them the file's own record holds; more go to records of their own.
constexpr quint64 ntfsRunBytes = 16;
constexpr quint64 ntfsRunsInRecord = 400;

// What of an XFS inode (256 bytes, or 512 as mkfs.xfs makes them now) is
// left besides its core for a link's text or a small folder's entries.
constexpr quint64 xfsInodeLiteral = 150;

// ntfs-3g makes a link a reparse point: a tag, and the text twice over in
// UTF-16.
constexpr quint64 ntfsReparseHeader = 20;

// The copy writes each file first under a hidden name.
constexpr int hiddenNameExtra = HiddenName::longestExtra;

quint64 ceilDiv(quint64 bytes, quint64 unit)
{
    return (bytes + unit - 1) / unit;
}

quint64 roundedTo8(quint64 bytes)
{
    return (bytes + 7) & ~quint64(7);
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

// NTFS's file name attribute for a name of so many UTF-16 units: the
// record holds it, and a folder's index holds it with an entry header.
quint64 ntfsName(qsizetype units)
{
    return roundedTo8(66 + 2 * quint64(units));
}

quint64 ntfsEntry(qsizetype units)
{
    return 16 + ntfsName(units);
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

// The blocks of block numbers that ext2 and ext3 add for a file's data
// blocks: one for the next blocks after the inode's own, then two levels
// for the next, then three. Stretches come in order; a block that maps two
// of them counts once.
class DiskUsage::IndirectBlocks
{
public:
    explicit IndirectBlocks(quint64 blockBytes) : perBlock(blockBytes / 4)
    {
        const quint64 single = directBlocks, dual = single + perBlock, triple = dual + perBlock * perBlock;
        const quint64 square = perBlock * perBlock;
        levels = {{{single, perBlock, perBlock},
                   {dual, square, square},
                   {dual, square, perBlock},
                   {triple, square * perBlock, square * perBlock},
                   {triple, square * perBlock, square},
                   {triple, square * perBlock, perBlock}}};
    }

    // Data blocks first to last, both included.
    void add(quint64 first, quint64 last)
    {
        for (Level &level : levels) {
            const quint64 from = std::max(first, level.start);
            const quint64 to = std::min(last, level.start + level.span - 1);
            if (from > to)
                continue;
            quint64 lowest = (from - level.start) / level.maps;
            const quint64 highest = (to - level.start) / level.maps;
            if (level.counted && lowest <= level.last)
                lowest = level.last + 1;
            if (lowest <= highest)
                blocks += highest - lowest + 1;
            level.last = highest;
            level.counted = true;
        }
    }

    quint64 blocks = 0;

private:
    struct Level
    {
        quint64 start; // the first data block this level maps
        quint64 span; // the data blocks it maps
        quint64 maps; // the data blocks one of its blocks maps
        quint64 last = 0; // the last of its blocks counted
        bool counted = false;
    };
    quint64 perBlock;
    std::array<Level, 6> levels;
};

DiskUsage DiskUsage::ofFolder(const QString &path)
{
    const Platform::Handle folder = Platform::openFolder(AT_FDCWD, QFile::encodeName(path), true);
    return folder ? ofDescriptor(folder.get()) : DiskUsage();
}

DiskUsage DiskUsage::ofDescriptor(int descriptor)
{
    DiskUsage usage;
    Platform::FileSystemKind kind;
    quint64 unit, block;
    if (!Platform::fileSystemKindOf(descriptor, &kind, &unit, &block))
        return usage;
    usage.unitBytes = std::max<quint64>(unit, 512);
    usage.blockBytes = std::max<quint64>(std::min(block, usage.unitBytes), 512);
    using Kind = Platform::FileSystemKind;
    usage.mapping = kind == Kind::Ext  ? Mapping::Extents
        : kind == Kind::ExtIndirect    ? Mapping::Indirect
        : kind == Kind::Xfs            ? Mapping::XfsExtents
        : kind == Kind::Ntfs || kind == Kind::NtfsFuse ? Mapping::Runs
                                       : Mapping::None;
    switch (kind) {
    case Kind::Ext:
    case Kind::ExtIndirect:
        break;
    case Kind::Xfs:
        usage.entryBytes = 512; // inodes come in chunks out of the free space
        usage.inlineLinkBytes = xfsInodeLiteral;
        usage.inlineFolderBytes = xfsInodeLiteral;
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
    case Kind::Fuse: // a disk not known: laid out as exFAT, links counted
        usage.keepsHoles = false;
        usage.folders = Folders::FatEntries;
        usage.linksMade = kind == Kind::Fuse;
        usage.inlineLinkBytes = 0;
        break;
    case Kind::Ntfs:
    case Kind::NtfsFuse:
        // A record of the MFT for every entry; ntfs-3g leaves holes unwritten.
        usage.keepsHoles = kind == Kind::NtfsFuse;
        usage.folders = Folders::NtfsIndex;
        usage.inlineLinkBytes = 0;
        usage.entryBytes = ntfsRecord;
        break;
    case Kind::HfsPlus:
    case Kind::Other:
        usage.keepsHoles = false;
        usage.inlineLinkBytes = 0;
        break;
    }
    return usage;
}

bool DiskUsage::operator==(const DiskUsage &other) const
{
    return unitBytes == other.unitBytes && blockBytes == other.blockBytes && keepsHoles == other.keepsHoles
        && folders == other.folders && mapping == other.mapping && linksMade == other.linksMade
        && inlineLinkBytes == other.inlineLinkBytes && inlineFolderBytes == other.inlineFolderBytes
        && entryBytes == other.entryBytes
        && btrfs == other.btrfs;
}

quint64 DiskUsage::roundedUp(quint64 bytes) const
{
    return ceilDiv(bytes, unitBytes) * unitBytes;
}

quint64 DiskUsage::longestExtent() const
{
    return longestExtentBlocks * blockBytes;
}

// The leaves, and above them the index blocks, until the inode holds the
// rest; each takes a unit. NTFS: the records the runs need beyond the file's.
quint64 DiskUsage::extentTree(quint64 extents) const
{
    if (mapping == Mapping::Runs) {
        const quint64 runs = extents * ntfsRunBytes;
        return runs <= ntfsRunsInRecord ? 0 : ceilDiv(runs, ntfsRecord - ntfsRecordOwn) * ntfsRecord;
    }
    if (mapping != Mapping::Extents && mapping != Mapping::XfsExtents)
        return 0;
    const ExtentTree &tree = mapping == Mapping::Extents ? ext4Tree : xfsTree;
    const quint64 perHalfBlock = std::max<quint64>(1, (blockBytes - tree.header) / tree.entry / 2);
    quint64 blocks = 0;
    for (quint64 level = extents; level > tree.inInode;) {
        level = ceilDiv(level, perHalfBlock);
        blocks += level;
    }
    return blocks * unitBytes;
}

// On NTFS, a small file's data stays in its record. The copy names the
// file with its longer hidden name first.
bool DiskUsage::residentInRecord(const char *name, quint64 bytes) const
{
    if (folders != Folders::NtfsIndex)
        return false;
    const qsizetype units = QString::fromUtf8(name).size() + hiddenNameExtra;
    return ntfsRecordOwn + ntfsName(units) + roundedTo8(bytes) <= ntfsRecord;
}

quint64 DiskUsage::file(int folder, const char *name, const struct stat &status, bool followLink) const
{
    const quint64 size = quint64(status.st_size);
    if (size == 0)
        return entryBytes;
    const char *shortName = std::strrchr(name, '/');
    if (residentInRecord(shortName ? shortName + 1 : name, size))
        return entryBytes;
    IndirectBlocks indirect(blockBytes);
    // Fewer blocks than bytes: holes, or data the source keeps compressed
    // or inline; only a look at the stretches of data tells, unless the
    // blocks the source takes already bound what the copy's data takes.
    if (keepsHoles && takenOnDisk(status) < size && boundedBySourceBlocks(folder, name)) {
        const quint64 data = roundedUp(takenOnDisk(status));
        return data + extentTree(data / unitBytes) + entryBytes;
    }
    if (keepsHoles && takenOnDisk(status) < size) {
        const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(qstrlen(name)));
        const Platform::Handle input = Platform::openForReading(folder, bytes, followLink);
        if (input) {
            quint64 extents = 0;
            const quint64 data = dataStretches(input.get(), size, &extents, &indirect);
            return data + extentTree(extents) + indirect.blocks * unitBytes + entryBytes;
        }
    }
    if (mapping == Mapping::Indirect)
        indirect.add(0, ceilDiv(size, blockBytes) - 1);
    return roundedUp(size) + extentTree(ceilDiv(size, longestExtent())) + indirect.blocks * unitBytes
        + entryBytes;
}

// The source's stretches of data are whole blocks of its own disk. Where
// those are whole units of this disk too, the copy's data takes no more than
// the source's blocks, and each of its extents at least one unit; ext2's
// and ext3's blocks of block numbers need the stretches themselves.
bool DiskUsage::boundedBySourceBlocks(int folder, const char *name) const
{
    if (mapping == Mapping::Indirect)
        return false;
    struct statvfs source;
    const int read = folder == AT_FDCWD ? ::statvfs(name, &source) : ::fstatvfs(folder, &source);
    return read == 0 && source.f_frsize >= unitBytes && source.f_frsize % unitBytes == 0;
}

// The units that the stretches of data touch, each counted once: the copy
// writes those and leaves the rest holes.
quint64 DiskUsage::dataStretches(int descriptor, quint64 size, quint64 *extents, IndirectBlocks *indirect) const
{
    quint64 counted = 0;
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
            counted += last - first;
        covered = std::max(covered, last);
        *extents += ceilDiv(end - data, longestExtent());
        if (mapping == Mapping::Indirect)
            indirect->add(data / blockBytes, (end - 1) / blockBytes);
        offset = end;
    }
    return counted;
}

quint64 DiskUsage::link(const struct stat &status, const char *name) const
{
    if (!linksMade)
        return 0;
    const quint64 text = quint64(status.st_size);
    if (residentInRecord(name, ntfsReparseHeader + 4 * text))
        return entryBytes;
    return (text < inlineLinkBytes ? 0 : roundedUp(std::max<quint64>(text, 1))) + entryBytes;
}

quint64 DiskUsage::folderEntry(const QByteArray &name) const
{
    if (btrfs)
        return btrfsNameItems(name.size());
    if (folders == Folders::FatEntries || folders == Folders::NtfsIndex) {
        const qsizetype units = QString::fromUtf8(name).size();
        const auto entry = folders == Folders::FatEntries ? fatEntry : ntfsEntry;
        return entry(units) + entry(units + hiddenNameExtra);
    }
    return blockEntry(name.size()) + blockEntry(std::min<qsizetype>(name.size() + hiddenNameExtra, NAME_MAX));
}

quint64 DiskUsage::folder(quint64 listing) const
{
    if (folders == Folders::FatEntries)
        return std::max<quint64>(1, ceilDiv(listing + 64, unitBytes)) * unitBytes + entryBytes;
    // A folder of more than one block is indexed: a root block, and leaves
    // that a split may leave half full.
    const quint64 block = folders == Folders::NtfsIndex ? ntfsIndexBlock : blockBytes;
    const quint64 bytes = folders == Folders::NtfsIndex ? listing : dotEntries + listing;
    if ((folders == Folders::NtfsIndex && bytes <= ntfsIndexInRecord) || listing < inlineFolderBytes)
        return entryBytes;
    if (bytes <= block)
        return roundedUp(block) + entryBytes;
    return roundedUp((1 + ceilDiv(bytes, block / 2)) * block) + entryBytes;
}

quint64 DiskUsage::backupFolder(quint64 listing) const
{
    return folder(listing) + (folders == Folders::NtfsIndex ? ntfsMftStep : 0);
}

// Btrfs, room by room. Everything but the data of extents lives in the
// metadata, in as many copies as its chunks keep.

Rooms DiskUsage::fileRooms(int folder, const char *name, const struct stat &status, bool followLink) const
{
    if (btrfs)
        return btrfsFile(folder, name, status, false, followLink);
    return {file(folder, name, status, followLink), 0};
}

Rooms DiskUsage::linkRooms(const struct stat &status, const char *name) const
{
    if (btrfs) // the text is kept inline
        return {0, btrfsMetadata(btrfsInode + btrfsInlineExtent + quint64(status.st_size))};
    return {link(status, name), 0};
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

Rooms DiskUsage::backupFolderRooms(quint64 listing) const
{
    if (btrfs)
        return folderRooms(listing);
    return {backupFolder(listing), 0};
}

Rooms DiskUsage::freedBy(int folder, const char *name, const struct stat &status) const
{
    if (!btrfs)
        return {takenOnDisk(status), 0};
    const Rooms names{0, btrfsMetadata(btrfsNameItems(qsizetype(qstrlen(name))))};
    Rooms freed;
    if (S_ISREG(status.st_mode))
        freed = btrfsFile(folder, name, status, true, false);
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
Rooms DiskUsage::btrfsFile(int folder, const char *name, const struct stat &status, bool measured,
                           bool followLink) const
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
        data = isInline ? 0 : takenOnDisk(status);
        extents = ceilDiv(data, longestExtent());
    } else if (!isInline) {
        const Platform::Handle input = takenOnDisk(status) < size
            ? Platform::openForReading(folder, QByteArray::fromRawData(name, qsizetype(qstrlen(name))), followLink)
            : Platform::Handle();
        if (input) {
            data = dataStretches(input.get(), size, &extents, nullptr);
        } else {
            data = roundedUp(size);
            extents = ceilDiv(size, longestExtent());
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
