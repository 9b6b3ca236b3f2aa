#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class MountTableWatch;
}

// What the rest of the program asks of volumes; the answers come from the
// mount table, statvfs and udev (core/platform/volumes.h).

// Free (available to the user) and total bytes of the volume holding path.
bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free);

// True when path is on a mounted volume whose disk sits on USB or FireWire.
bool isOnExternalDrive(const QString &path);

// A mounted volume of a USB or FireWire disk: its mount folder and the id
// of its mount.
struct ExternalVolume
{
    QString mountPoint;
    quint64 mountId = 0;
};

// The mounted volumes of USB and FireWire disks, in mount-table order; one
// reading of the mount table for them all, asked afresh every time.
QList<ExternalVolume> externalDiskVolumes();

// Mount point of the first mounted volume on a USB or FireWire disk, or a
// null string when there is none.
QString firstExternalVolumePath();

// Whether the mount that holds path, links followed, is one of volumes (as
// externalDiskVolumes() gave them). Where the kernel tells a path's mount
// (Linux 5.8 on) it asks only about path, reading no mount table and no udev.
bool liesOnOneOf(const QString &path, const QList<ExternalVolume> &volumes);

// Calls back in its thread's event loop after each change of the mount
// table (a file system mounted or unmounted), for as long as it lives.
class MountChangeWatch
{
public:
    explicit MountChangeWatch(std::function<void()> changed);
    ~MountChangeWatch();
    MountChangeWatch(const MountChangeWatch &) = delete;
    MountChangeWatch &operator=(const MountChangeWatch &) = delete;

private:
    std::unique_ptr<Platform::MountTableWatch> watch;
};
