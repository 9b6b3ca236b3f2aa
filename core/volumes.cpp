#include "volumes.h"

#include "platform/volumes.h"

bool getFreeTotalSpace(const QString &path, quint64 *total, quint64 *free)
{
    return Platform::volumeSpace(path, total, free);
}

bool isOnExternalDrive(const QString &path)
{
    Platform::MountedVolume volume;
    return Platform::volumeHolding(path, &volume) && Platform::isExternalBlockDevice(volume.device);
}

QList<ExternalVolume> externalDiskVolumes()
{
    QList<ExternalVolume> external;
    const QList<Platform::MountedVolume> volumes = Platform::externalVolumes();
    external.reserve(volumes.size());
    for (const Platform::MountedVolume &volume : volumes)
        external.append({volume.mountPoint, volume.deviceId});
    return external;
}

QString firstExternalVolumePath()
{
    const QList<ExternalVolume> volumes = externalDiskVolumes();
    return volumes.isEmpty() ? QString() : volumes.first().mountPoint;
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
