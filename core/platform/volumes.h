#pragma once

#include "layerguard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Platform {

struct MountedVolume
{
    QString mountPoint;   // decoded from UTF-8
    QByteArray device;    // the block device's udev sysname, e.g. "sdb1"
    quint64 deviceId = 0; // st_dev of the mounted file system
};

// File systems mounted on block devices, in mount-table order.
QList<MountedVolume> mountedBlockVolumes();

// True when the block device (a disk or a partition of one) sits on a USB
// device or on FireWire.
bool isExternalBlockDevice(const QByteArray &sysname);

// The mounted volumes whose disks sit on USB or FireWire, in mount-table
// order: one reading of the mount table and of udev for them all.
QList<MountedVolume> externalVolumes();

// The device id (st_dev) of the file system that holds path, links
// followed; false when path cannot be reached.
bool deviceOf(const QString &path, quint64 *deviceId);

// The mounted volume that holds path, if any: found by device id.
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
