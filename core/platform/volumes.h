#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

// The mounted volume that holds path, if any: found by device id.
bool volumeHolding(const QString &path, MountedVolume *volume);

// statvfs of the volume holding path; false when it cannot be read.
bool volumeSpace(const QString &path, quint64 *total, quint64 *available);

} // namespace Platform
