/*
 * Wraps the platform's volume queries: free and total space, whether the device holding a path is
 * external, the list of external volumes as mount points with mount ids, and whether a path lies
 * on one of them. A watch calls back whenever the mount table changes.
 */
#include "volumes.h"

#include "platform/volumes.h"

#include <algorithm>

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
        external.append({volume.mountPoint, volume.mountId});
    return external;
}

QString firstExternalVolumePath()
{
    const QList<ExternalVolume> volumes = externalDiskVolumes();
    // Empty when no external volume is mounted.
    return volumes.isEmpty() ? QString() : volumes.first().mountPoint;
}

bool liesOnOneOf(const QString &path, const QList<ExternalVolume> &volumes)
{
    quint64 mountId = 0;
    // When the path's mount id cannot be read directly, the mount table is searched for the mount
    // holding the path; no match gives false.
    if (!Platform::mountIdOf(path, &mountId)) {
        const QList<Platform::MountedVolume> table = Platform::mountTable();
        const qsizetype holder = Platform::mountHoldingByPath(path, table);
        if (holder < 0)
            return false;
        mountId = table[holder].mountId;
    }
    // The match is by mount id, not by path text.
    return std::any_of(volumes.begin(), volumes.end(),
                       [mountId](const ExternalVolume &volume) { return volume.mountId == mountId; });
}

MountChangeWatch::MountChangeWatch(std::function<void()> changed)
    : watch(std::make_unique<Platform::MountTableWatch>(std::move(changed)))
{
}

// Defined here, in the file that includes the platform watch's header, rather than in the class
// declaration.
MountChangeWatch::~MountChangeWatch() = default;
