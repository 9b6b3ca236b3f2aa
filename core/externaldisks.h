#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class MountTableWatch;
}

// A mounted volume of a USB or FireWire disk: its mount folder and the
// device id (st_dev) of its file system.
struct ExternalVolume
{
    QString mountPoint;
    quint64 deviceId = 0;
};

// The mounted volumes of USB and FireWire disks, in mount-table order; one
// reading of the mount table for them all.
QList<ExternalVolume> externalDiskVolumes();

// The device id (st_dev) of the file system that holds path, links
// followed; false when path cannot be reached.
bool fileSystemOf(const QString &path, quint64 *deviceId);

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
