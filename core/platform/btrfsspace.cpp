#include "btrfsspace.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace Platform {

namespace {

// Btrfs's inline limit unless the mount says otherwise (max_inline=).
constexpr quint64 defaultInlineLimit = 2048;

quint64 copiesOf(quint64 flags)
{
    if (flags & BTRFS_BLOCK_GROUP_RAID1C4)
        return 4;
    if (flags & (BTRFS_BLOCK_GROUP_RAID1C3 | BTRFS_BLOCK_GROUP_RAID6))
        return 3;
    if (flags & (BTRFS_BLOCK_GROUP_DUP | BTRFS_BLOCK_GROUP_RAID1 | BTRFS_BLOCK_GROUP_RAID10
                 | BTRFS_BLOCK_GROUP_RAID5))
        return 2; // RAID5 and RAID6 at most as many as this
    return 1;
}

// The max_inline= of the mount that holds the descriptor, from the mount
// table; the default where it says none.
quint64 mountsInlineLimit(int descriptor)
{
    struct statx status;
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || !(status.stx_mask & STATX_MNT_ID))
        return defaultInlineLimit;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return defaultInlineLimit;
    const QByteArray id = QByteArray::number(quint64(status.stx_mnt_id)) + ' ';
    const QByteArray option("max_inline=");
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (!line.startsWith(id))
            continue;
        const qsizetype at = line.indexOf(option, line.indexOf(" - "));
        if (at < 0)
            return defaultInlineLimit;
        const qsizetype from = at + option.size();
        qsizetype to = from;
        while (to < line.size() && line.at(to) >= '0' && line.at(to) <= '9')
            ++to;
        return line.mid(from, to - from).toULongLong();
    }
    return defaultInlineLimit;
}

} // namespace

bool btrfsSpaceOf(int descriptor, BtrfsSpace *space)
{
    struct statfs system;
    if (::fstatfs(descriptor, &system) != 0)
        return false;
    if (static_cast<unsigned long>(system.f_type) != BTRFS_SUPER_MAGIC) {
        errno = EINVAL;
        return false;
    }

    // The arguments end in as many slots as they offer: asked first with
    // none, which tells how many there are.
    const auto spaceInfo = [descriptor](quint64 slotCount) {
        std::unique_ptr<char[]> buffer(
            new char[sizeof(btrfs_ioctl_space_args) + slotCount * sizeof(btrfs_ioctl_space_info)]());
        reinterpret_cast<btrfs_ioctl_space_args *>(buffer.get())->space_slots = slotCount;
        if (::ioctl(descriptor, BTRFS_IOC_SPACE_INFO, buffer.get()) != 0)
            buffer.reset();
        return buffer;
    };
    const std::unique_ptr<char[]> count = spaceInfo(0);
    if (!count)
        return false;
    // A few more slots than counted: a chunk of a new profile may appear.
    const std::unique_ptr<char[]> buffer =
        spaceInfo(reinterpret_cast<const btrfs_ioctl_space_args *>(count.get())->total_spaces + 4);
    if (!buffer)
        return false;
    const auto *spaces = reinterpret_cast<const btrfs_ioctl_space_args *>(buffer.get());

    BtrfsSpace read;
    quint64 metadataFree = 0;
    quint64 metadataUsed = 0;
    quint64 reserve = 0;
    for (quint64 i = 0; i < spaces->total_spaces; ++i) {
        const btrfs_ioctl_space_info &info = spaces->spaces[i];
        const quint64 free = info.total_bytes - std::min(info.used_bytes, info.total_bytes);
        if (info.flags & BTRFS_SPACE_INFO_GLOBAL_RSV) {
            reserve = info.total_bytes;
        } else if (info.flags & BTRFS_BLOCK_GROUP_METADATA) {
            read.mixed = info.flags & BTRFS_BLOCK_GROUP_DATA;
            read.metadataCopies = copiesOf(info.flags);
            metadataFree += free;
            metadataUsed += info.used_bytes;
        } else if (info.flags & BTRFS_BLOCK_GROUP_DATA) {
            read.dataCopies = copiesOf(info.flags);
            read.dataFree += free * read.dataCopies;
            read.dataUsed += info.used_bytes * read.dataCopies;
        }
    }
    // The reserve is taken from the metadata room; what it holds back there
    // is free to no copy.
    read.metadataFree = (metadataFree - std::min(reserve, metadataFree)) * read.metadataCopies;
    read.metadataUsed = metadataUsed * read.metadataCopies;
    if (read.mixed)
        read.dataCopies = read.metadataCopies;

    btrfs_ioctl_fs_info_args filesystem{};
    if (::ioctl(descriptor, BTRFS_IOC_FS_INFO, &filesystem) != 0)
        return false;
    for (quint64 device = 0; device <= filesystem.max_id; ++device) {
        btrfs_ioctl_dev_info_args info{};
        info.devid = device;
        if (::ioctl(descriptor, BTRFS_IOC_DEV_INFO, &info) != 0)
            continue; // no device of that id: ids of removed ones stay unused
        read.unallocated += info.total_bytes - std::min(info.bytes_used, info.total_bytes);
    }
    read.inlineLimit = std::min<quint64>(mountsInlineLimit(descriptor), filesystem.sectorsize);
    read.nodeSize = filesystem.nodesize;
    *space = read;
    return true;
}

bool keptInline(int descriptor, bool *isInline)
{
    // One extent is enough: an inline file has no other.
    alignas(struct fiemap) char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto *map = reinterpret_cast<struct fiemap *>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    if (::ioctl(descriptor, FS_IOC_FIEMAP, map) != 0)
        return false;
    *isInline = map->fm_mapped_extents > 0 && (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_DATA_INLINE);
    return true;
}

} // namespace Platform
