#include "diskusage.h"

#include "filedata.h"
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
    case Kind::Btrfs:
        usage.entryBytes = 1024; // inode, names and extent items, twice over
        break;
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
        && inlineLinkBytes == other.inlineLinkBytes && entryBytes == other.entryBytes;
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
