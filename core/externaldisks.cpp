/*
 * Turns the platform layer's mounted disks into the core's own types, and holds its mount-table
 * watch so the callback lasts exactly as long as the MountChangeWatch.
 */
#include "externaldisks.h"

#include "platform/volumes.h"

QList<ExternalVolume> externalDiskVolumes()
{
    QList<ExternalVolume> external;
    const QList<Platform::MountedVolume> volumes = Platform::externalVolumes();
    // One entry per platform volume, in the same order.
    external.reserve(volumes.size());
    for (const Platform::MountedVolume &volume : volumes)
        external.append({volume.mountPoint, volume.deviceId});
    return external;
}

bool fileSystemOf(const QString &path, quint64 *deviceId)
{
    return Platform::deviceOf(path, deviceId);
}

MountChangeWatch::MountChangeWatch(std::function<void()> changed)
    : watch(std::make_unique<Platform::MountTableWatch>(std::move(changed)))
{
}

MountChangeWatch::~MountChangeWatch() = default;
