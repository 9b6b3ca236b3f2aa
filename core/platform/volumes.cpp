/*
 * Turns /proc/self/mountinfo into MountedVolume records, asks udev whether a mount's block device
 * hangs off USB or FireWire, finds the mount that holds a path, and watches the mount table for
 * changes. mountTable() is the one reading of the table; mountedBlockVolumes() keeps its entries
 * that have a /dev source, and externalVolumes() narrows those further with a single udev context.
 * mountHolding() prefers the kernel's mount id and falls back to the longest mount point that is a
 * prefix of the resolved path.
 */
#include "volumes.h"

#include "handles.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Platform {

// Fields of /proc/self/mountinfo escape blank, tab, line feed and backslash
// as three octal digits.
static QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three bytes must follow the backslash: in "\040" the backslash is at 0 and the size is
        // 4, so 0 + 3 < 4 holds.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            // Base 8: "040" gives 32, a blank, and "134" gives 92, a backslash. Digits that are
            // not octal leave ok false, and the backslash is copied as it is.
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

static QByteArray sysnameOfDevice(const QByteArray &devicePath)
{
    // /dev/disk/by-label/... and /dev/mapper/... are links to the real node.
    char resolved[PATH_MAX];
    // When realpath fails, the path is used as given. A link such as /dev/mapper/x resolving to
    // /dev/dm-0 gives the sysname "dm-0".
    const QByteArray real = ::realpath(devicePath.constData(), resolved) ? QByteArray(resolved)
                                                                         : devicePath;
    return real.mid(real.lastIndexOf('/') + 1);
}

QList<MountedVolume> mountTable()
{
    QList<MountedVolume> mounts;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    // A trailing empty line has no "-" field, so it is skipped below.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // Fields before "-" are id, parent id, major:minor, root, mount point and options, then a
        // varying number of optional fields. That puts "-" at 6 or later, with the type and source
        // after it.
        const int separator = fields.indexOf("-");
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        bool numbered = false;
        MountedVolume mount;
        mount.mountId = fields[0].toULongLong(&numbered);
        if (!numbered)
            continue;
        mount.mountPoint = QFile::decodeName(unescapeMountField(fields[4]));
        const QList<QByteArray> numbers = fields[2].split(':');
        // "8:17" gives major 8 and minor 17.
        mount.deviceNumber = makedev(numbers.value(0).toUInt(), numbers.value(1).toUInt());
        mount.type = unescapeMountField(fields[separator + 1]);
        const QByteArray source = unescapeMountField(fields[separator + 2]);
        // Sources such as tmpfs or proc keep an empty device, which is how mountedBlockVolumes()
        // drops them.
        if (source.startsWith("/dev/"))
            mount.device = sysnameOfDevice(source);
        mounts.append(mount);
    }
    return mounts;
}

QList<MountedVolume> mountedBlockVolumes()
{
    QList<MountedVolume> volumes = mountTable();
    volumes.removeIf([](const MountedVolume &volume) { return volume.device.isEmpty(); });
    return volumes;
}

namespace {
struct UdevDeleter
{
    void operator()(udev *context) const { udev_unref(context); }
    // Two overloads let one deleter type serve both unique_ptr kinds.
    void operator()(udev_device *device) const { udev_device_unref(device); }
};
} // namespace

// A partition's disk, the disk's controller and so on are all parents; the
// parents found here belong to the device and are not released.
static bool onExternalBus(udev_device *device)
{
    return udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")
        || udev_device_get_parent_with_subsystem_devtype(device, "firewire", nullptr);
}

static bool isExternal(udev *context, udev_device *device, int depth)
{
    if (onExternalBus(device))
        return true;
    // A device-mapper volume (encrypted, LVM) sits on the devices listed
    // as its slaves; it is external when one of them is.
    constexpr int deepestStack = 8;
    // Limits recursion to eight stacked layers; anything deeper counts as not external.
    if (depth >= deepestStack)
        return false;
    // The sysfs slaves folder names each lower device by its sysname. For a plain partition it is
    // absent or empty, so the loop does nothing.
    const QDir slaves(QFile::decodeName(udev_device_get_syspath(device)) + QLatin1String("/slaves"));
    const QStringList names = slaves.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const std::unique_ptr<udev_device, UdevDeleter> lower(
            udev_device_new_from_subsystem_sysname(context, "block", QFile::encodeName(name).constData()));
        if (lower && isExternal(context, lower.get(), depth + 1))
            return true;
    }
    return false;
}

static bool isExternalSysname(udev *context, const QByteArray &sysname)
{
    if (sysname.isEmpty())
        return false;
    const std::unique_ptr<udev_device, UdevDeleter> device(
        udev_device_new_from_subsystem_sysname(context, "block", sysname.constData()));
    return device && isExternal(context, device.get(), 0);
}

bool isExternalBlockDevice(const QByteArray &sysname)
{
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    // The udev context lives only for this call; externalVolumes() shares one context across all
    // volumes.
    return context && isExternalSysname(context.get(), sysname);
}

QList<MountedVolume> externalVolumes()
{
    QList<MountedVolume> external;
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context)
        return external;
    const QList<MountedVolume> volumes = mountedBlockVolumes();
    for (const MountedVolume &volume : volumes) {
        if (isExternalSysname(context.get(), volume.device))
            external.append(volume);
    }
    return external;
}

bool mountIdOf(const QString &path, quint64 *mountId)
{
    MountId mount;
    // A mount id of 0 means the kernel did not say, which makes mountHolding() fall back to
    // matching by path.
    if (!mountOfPath(QFile::encodeName(path), &mount) || mount.mount == 0)
        return false;
    *mountId = mount.mount;
    return true;
}

qsizetype mountHolding(const QString &path, const QList<MountedVolume> &table)
{
    quint64 mountId = 0;
    if (!mountIdOf(path, &mountId))
        return mountHoldingByPath(path, table);
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table[i].mountId == mountId)
            return i;
    }
    // -1 when no entry carries the id, for example when table was read before that mount appeared.
    return -1;
}

qsizetype mountHoldingByPath(const QString &path, const QList<MountedVolume> &table)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return -1;
    const QString real = QFile::decodeName(resolved);
    qsizetype holder = -1;
    qsizetype longest = -1;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QString &point = table[i].mountPoint;
        // The next character must be '/', so /media/a does not hold /media/ab. "/" holds every
        // path. With >=, a later mount at the same point wins, since it covers the earlier one.
        const bool holds = point == QLatin1String("/") || real == point
            || (real.startsWith(point) && real.at(point.size()) == QLatin1Char('/'));
        if (holds && point.size() >= longest) {
            holder = i;
            longest = point.size();
        }
    }
    return holder;
}

bool volumeHolding(const QString &path, MountedVolume *volume)
{
    const QList<MountedVolume> table = mountTable();
    const qsizetype holder = mountHolding(path, table);
    // A holder without a device is not a block volume, such as tmpfs.
    if (holder < 0 || table[holder].device.isEmpty())
        return false;
    *volume = table[holder];
    return true;
}

bool volumeSpace(const QString &path, quint64 *total, quint64 *available)
{
    struct statvfs info;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *total = quint64(info.f_blocks) * info.f_frsize;
    *available = quint64(info.f_bavail) * info.f_frsize;
    return true;
}

// The kernel marks the open mount table with an exceptional condition
// (POLLPRI) whenever the table changes; polling it clears the mark.
MountTableWatch::MountTableWatch(std::function<void()> changed)
    : table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC))
{
    // If the open fails there is no notifier, and changed is never called.
    if (table < 0)
        return;
    // Exception is the notifier's type for POLLPRI. Using the notifier as context ends the
    // connection when the notifier goes.
    notifier = std::make_unique<QSocketNotifier>(table, QSocketNotifier::Exception);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [changed = std::move(changed)] { changed(); });
}

MountTableWatch::~MountTableWatch()
{
    // The notifier goes first, so it never watches a descriptor that is already closed.
    notifier.reset();
    if (table >= 0)
        ::close(table);
}

} // namespace Platform
