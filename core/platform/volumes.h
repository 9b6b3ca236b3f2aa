#pragma once

#include "layerguard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Platform {

// A mount of the mount table. Its id, not a device number, tells which
// mount holds a path: a Btrfs subvolume has a device number of its own,
// which the mount table never lists.
struct MountedVolume
{
    QString mountPoint;  // decoded from UTF-8
    QByteArray device;   // the block device's udev sysname, e.g. "sdb1"; empty when none
    quint64 mountId = 0; // the mount table's id of the mount
    QByteArray type;     // the file-system type it was mounted as, e.g. "ext3" or "fuseblk"
    quint64 deviceNumber = 0; // st_dev of the mount's root
};

// Every mount, in mount-table order (later mounts cover earlier ones).
QList<MountedVolume> mountTable();

// File systems mounted on block devices, in mount-table order.
QList<MountedVolume> mountedBlockVolumes();

// True when the block device (a disk or a partition of one) sits on a USB
// device or on FireWire.
bool isExternalBlockDevice(const QByteArray &sysname);

// The mounted volumes whose disks sit on USB or FireWire, in mount-table
// order: one reading of the mount table and of udev for them all.
QList<MountedVolume> externalVolumes();

// The id of the mount that holds path, links followed; false when path
// cannot be reached or the kernel does not tell (before Linux 5.8).
bool mountIdOf(const QString &path, quint64 *mountId);

// The index in table (a whole mount table, in its order) of the mount that
// holds path, links followed: the one of path's mount id, or where the
// kernel does not tell it, mountHoldingByPath(). -1 when there is none.
qsizetype mountHolding(const QString &path, const QList<MountedVolume> &table);

// The index of the mount whose mount point is the longest that holds path
// once resolved, the later one of mounts at the same point; -1 when path
// cannot be resolved.
qsizetype mountHoldingByPath(const QString &path, const QList<MountedVolume> &table);

// The mounted block volume that holds path, if any.
bool volumeHolding(const QString &path, MountedVolume *volume);

// statvfs of the volume holding path; false when it cannot be read.
bool volumeSpace(const QString &path, quint64 *total, quint64 *available);

// Calls back in its thread's event loop after each change of the mount
// table (a file system mounted or unmounted), for as long as it lives.
class MountTableWatch
{
public:
    explicit MountTableWatch(std::function<void()> changed);
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch &) = delete;
    MountTableWatch &operator=(const MountTableWatch &) = delete;

private:
    int table = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace Platform
