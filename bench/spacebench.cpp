// What a backup takes on the disk, against what the program estimates
// before it starts and against the apparent size du -sb tells, on fresh
// ext4 and exFAT volumes, and room by room on Btrfs volumes (root only: it
// mounts loop images).
//
//   tolva_space_bench [scratch parent folder]
//
// For each tree (the bench's small, large and sparse trees, and /usr/include
// and /usr/share/doc as they are on this machine) and each file system it
// prints what the copy took (the free space before less the free space
// after, once synced) and the two ratios to it: the estimate must never be
// below 1, or the check could let a backup start that runs out of room.
// On Btrfs (mkfs defaults, -m single, --mixed) each room is measured apart:
// its data and its metadata as the file system tells what they use, in
// bytes of the device; then the old backup is deleted and what that freed
// in each room is set against what the measurement said it would free.

#include "usbtestbed.h"

#include "benchsupport.h"

#include "backupdata.h"
#include "computesourcessizethread.h"
#include "filecopythread.h"
#include "sizetext.h"
#include "treewalks.h"
#include "targetspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct Tree
{
    const char *name;
    QString path;
};

struct FileSystem
{
    const char *name;
    QStringList mkfs; // the program and its options, the image last
    QString mounter;
};

const FileSystem fileSystems[] = {
    {"ext4", {QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F")}, QStringLiteral("mount")},
    {"exfat", {QStringLiteral("mkfs.exfat")}, QStringLiteral("mount.exfat-fuse")},
};

quint64 freeBytes(const QString &folder)
{
    struct statvfs space;
    return ::statvfs(QFile::encodeName(folder).constData(), &space) == 0
        ? quint64(space.f_bavail) * space.f_frsize
        : 0;
}

void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::syncfs(descriptor);
        ::close(descriptor);
    }
}

quint64 apparentBytes(const QString &tree)
{
    QByteArray output;
    runTool(QStringLiteral("du"), {QStringLiteral("-sb"), tree}, &output);
    return output.split('\t').value(0).toULongLong();
}

// A fresh image mounted at volume, its disk on the fake USB bus; its device,
// empty when none could be made.
QByteArray freshUsbVolume(const QStringList &mkfs, const QString &mounter, const QString &volume, quint64 room,
                          UsbTestbed &usb, QSet<QByteArray> &external)
{
    const QByteArray device = mountFreshImage(mkfs, mounter, volume, room);
    const QByteArray sysname = device.mid(device.lastIndexOf('/') + 1);
    if (!device.isEmpty() && !external.contains(sysname) && usb.addDisk(sysname))
        external.insert(sysname);
    return device;
}

void sizeAll(BackupData &data)
{
    ComputeSourcesSizeThread sizing(data);
    sizing.start();
    sizing.wait();
}

void copyAll(BackupData &data)
{
    QObject events;
    FileCopyThread copy(data);
    copy.startFor(&events);
    copy.wait();
    QCoreApplication::sendPostedEvents(&events);
}

struct Outcome
{
    quint64 estimate = 0;
    quint64 taken = 0;
    int errors = 0;
};

// The sizing and the copy as the program runs them, onto target.
Outcome backUp(const QString &tree, const QString &target)
{
    BackupData data;
    data.setBackupFolderName(QStringLiteral("-Space-"));
    data.setTargetPath(target);
    data.addSources({tree});
    sizeAll(data);
    Outcome outcome;
    outcome.estimate = data.neededSpace();

    syncFolder(target);
    const quint64 before = freeBytes(target);
    copyAll(data);
    syncFolder(target);
    outcome.taken = before - freeBytes(target);
    outcome.errors = int(data.copyErrors().size());
    return outcome;
}

// count files of bytes each, a hundred to a folder: on Btrfs, up to 2 KiB
// they live whole in the metadata.
void buildTinyFiles(const QString &root, int count, qint64 bytes)
{
    const QByteArray text(bytes, 'x');
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/part-%1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/file-%1.txt").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
}

// Btrfs, room by room.

struct BtrfsRooms
{
    const char *name;
    QStringList mkfs;
    bool mixed = false; // one room for data and metadata
};

const BtrfsRooms btrfsVariants[] = {
    {"btrfs", {QStringLiteral("mkfs.btrfs"), QStringLiteral("-f"), QStringLiteral("-q")}},
    {"btrfs-m1",
     {QStringLiteral("mkfs.btrfs"), QStringLiteral("-f"), QStringLiteral("-q"), QStringLiteral("-m"),
      QStringLiteral("single")}},
    {"btrfs-mx", {QStringLiteral("mkfs.btrfs"), QStringLiteral("-f"), QStringLiteral("-q"), QStringLiteral("--mixed")}, true},
};

// What each room holds, in bytes of the device, once the disk is synced.
Rooms btrfsUsed(const QString &folder)
{
    syncFolder(folder);
    return usedRooms(folder);
}

double ratio(quint64 part, quint64 whole)
{
    return whole ? double(part) / double(whole) : 0.0;
}

// The copy onto a fresh Btrfs volume, and the deletion of what it made.
void backUpRoomByRoom(const Tree &tree, const BtrfsRooms &variant, const QString &volume, quint64 room,
                      UsbTestbed &usb, QSet<QByteArray> &external)
{
    const QByteArray device = freshUsbVolume(variant.mkfs, QStringLiteral("mount"), volume, room, usb, external);
    if (device.isEmpty()) {
        std::printf("%-16s %-8s skipped (no volume)\n", tree.name, variant.name);
        return;
    }
    const QString target = volume + QLatin1Char('/');
    BackupData data;
    data.setBackupFolderName(QStringLiteral("-Space-"));
    data.setTargetPath(target);
    data.addSources({tree.path});
    sizeAll(data);
    Rooms estimate = data.neededRooms();

    const Rooms before = btrfsUsed(volume);
    copyAll(data);
    const Rooms after = btrfsUsed(volume);
    Rooms taken{after.data - before.data, after.metadata - before.metadata};

    // The backup made, measured as an old one, then deleted.
    const QStringList made = QDir(volume).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    Rooms measured;
    if (!made.isEmpty())
        directorySize(volume + QLatin1Char('/') + made.first(), nullptr, &measured);
    if (!made.isEmpty())
        removeDirectory(volume + QLatin1Char('/') + made.first());
    const Rooms gone = btrfsUsed(volume);
    Rooms freed{after.data - gone.data, after.metadata - gone.metadata};
    if (variant.mixed) { // one room, shown as data
        estimate = Rooms{estimate.total(), 0};
        measured = Rooms{measured.total(), 0};
        taken = Rooms{taken.total(), 0};
        freed = Rooms{freed.total(), 0};
    }

    std::printf("%-16s %-8s %10s %10s   %-8.3f %-8.3f   %-8.3f %-8.3f%s\n", tree.name, variant.name,
                qPrintable(formatSize(taken.data)), qPrintable(formatSize(taken.metadata)),
                ratio(estimate.data, taken.data), ratio(estimate.metadata, taken.metadata),
                ratio(freed.data, measured.data), ratio(freed.metadata, measured.metadata),
                data.copyErrors().isEmpty()
                    ? ""
                    : qPrintable(QStringLiteral("  (%1 copy errors)").arg(data.copyErrors().size())));
    std::fflush(stdout);
    unmountImage(volume, device);
}

} // namespace

int main(int argc, char **argv)
{
    // The disks the benchmark writes to are put on a fake USB bus.
    if (!UsbTestbed::underWrapper()) {
        startUnderWrapper(argc, argv);
        return 1;
    }
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::printf("space: skipped (mounting loop images needs root)\n");
        return 0;
    }
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir scratch(parent + QStringLiteral("/tolva-space-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(parent));
        return 1;
    }
    const QString root = scratch.path();
    std::printf("building the trees in %s\n", qPrintable(root));
    std::fflush(stdout);
    buildSmallTree(root + QStringLiteral("/small"));
    buildLargeTree(root + QStringLiteral("/large"));
    QDir().mkpath(root + QStringLiteral("/sparse"));
    writeSparseFile(root + QStringLiteral("/sparse/holes.img"));
    buildTinyFiles(root + QStringLiteral("/files-2k"), 20000, 2048);
    const QList<Tree> trees{{"small", root + QStringLiteral("/small")},
                            {"large", root + QStringLiteral("/large")},
                            {"sparse", root + QStringLiteral("/sparse")},
                            {"20000 x 2 KiB", root + QStringLiteral("/files-2k")},
                            {"/usr/include", QStringLiteral("/usr/include")},
                            {"/usr/share/doc", QStringLiteral("/usr/share/doc")}};

    UsbTestbed usb;
    QSet<QByteArray> external;
    const QString volume = root + QStringLiteral("/volume");
    std::printf("%-16s %-6s %10s   %-22s %-18s\n", "tree", "disk", "taken", "estimate / taken", "du -sb / taken");
    for (const Tree &tree : trees) {
        if (!QFileInfo(tree.path).isDir())
            continue;
        const quint64 apparent = apparentBytes(tree.path);
        for (const FileSystem &system : fileSystems) {
            // Room for every cluster the sparse file's holes take on exFAT,
            // in whole MiB.
            const quint64 room = ((apparent * 4) >> 20 << 20) + (quint64(512) << 20);
            const QByteArray device = freshUsbVolume(system.mkfs, system.mounter, volume, room, usb, external);
            if (device.isEmpty()) {
                std::printf("%-16s %-6s skipped (no volume)\n", tree.name, system.name);
                continue;
            }
            const Outcome outcome = backUp(tree.path, volume + QLatin1Char('/'));
            std::printf("%-16s %-6s %10s   %-22.3f %-18.3f%s\n", tree.name, system.name,
                        qPrintable(formatSize(outcome.taken)),
                        double(outcome.estimate) / double(outcome.taken), double(apparent) / double(outcome.taken),
                        outcome.errors ? qPrintable(QStringLiteral("  (%1 copy errors)").arg(outcome.errors)) : "");
            std::fflush(stdout);
            unmountImage(volume, device);
        }
    }

    std::printf("\n%-16s %-8s %10s %10s   %-17s   %-17s\n", "tree", "disk", "data", "metadata",
                "estimate / taken", "freed / measured");
    std::printf("%-16s %-8s %10s %10s   %-8s %-8s   %-8s %-8s\n", "", "", "taken", "taken", "data", "meta",
                "data", "meta");
    for (const Tree &tree : trees) {
        if (!QFileInfo(tree.path).isDir())
            continue;
        const quint64 room = ((apparentBytes(tree.path) * 4) >> 20 << 20) + (quint64(1) << 30);
        for (const BtrfsRooms &variant : btrfsVariants)
            backUpRoomByRoom(tree, variant, volume, room, usb, external);
    }
    return 0;
}
