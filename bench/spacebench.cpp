// What a backup takes on the disk, against what the program estimates
// before it starts and against the apparent size du -sb tells, on fresh
// volumes of each file system users' disks carry (root only: it mounts loop
// images).
//
//   tolva_space_bench [scratch parent folder]
//
// TOLVA_SPACE_DISKS (e.g. "xfs,ntfs") keeps to the file systems it names.
//
// For each tree (the bench's small, large and sparse trees, trees of one
// layout each, and /usr/include and /usr/share/doc as they are on this
// machine) and each file system it prints what the copy took (the free
// space before less the free space after, once synced) and the two ratios
// to it: the estimate must never be below 1, or the check could let a
// backup start that runs out of room. The last column is the sizing's time
// against du -s over the same tree, both with the tree in the page cache
// (medians of three).
//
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
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// The other layouts: the ext family's older and rarer kinds, XFS, and NTFS
// through ntfs-3g, which shows as the same "fuseblk" as exfat-fuse.
QList<FileSystem> layoutFileSystems()
{
    const QString ext4 = QStringLiteral("mkfs.ext4");
    const QString quiet = QStringLiteral("-q"), force = QStringLiteral("-F");
    return {
        {"xfs", {QStringLiteral("mkfs.xfs"), QStringLiteral("-q"), QStringLiteral("-f")}, QStringLiteral("mount")},
        {"ext3", {QStringLiteral("mkfs.ext3"), quiet, force}, QStringLiteral("mount")},
        {"ext4-1k", {ext4, quiet, force, QStringLiteral("-b"), QStringLiteral("1024")}, QStringLiteral("mount")},
        {"ext4-bigalloc", {ext4, quiet, force, QStringLiteral("-O"), QStringLiteral("bigalloc")}, QStringLiteral("mount")},
        {"ntfs", {QStringLiteral("mkntfs"), QStringLiteral("-Q"), QStringLiteral("-q"), force}, QStringLiteral("ntfs-3g")},
    };
}

// A file of stretches of 4 KiB of data, one in every 64 KiB.
bool writeScatteredFile(const QString &path, int stretches)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(stretches) << 16))
        return false;
    const QByteArray data(4096, 'x');
    for (int i = 0; i < stretches; ++i) {
        if (!file.seek(qint64(i) << 16) || file.write(data) != data.size())
            return false;
    }
    return true;
}

// Trees of one kind of entry each, beside the bench's own: where a layout
// counts something other than data.
QList<Tree> buildLayoutTrees(const QString &root)
{
    const QString extents = root + QStringLiteral("/extents");
    QDir().mkpath(extents);
    writeScatteredFile(extents + QStringLiteral("/scattered.img"), 5000);

    const QString smallFiles = root + QStringLiteral("/2k-files");
    const QByteArray twoKiB(2048, 'y');
    for (int i = 0; i < 20000; ++i) {
        const QString folder = smallFiles + QStringLiteral("/d%1").arg(i / 1000, 2, 10, QLatin1Char('0'));
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(twoKiB);
    }

    const QString folders = root + QStringLiteral("/folders");
    for (int i = 0; i < 30000; ++i)
        QDir().mkpath(folders + QStringLiteral("/d%1/empty-%2").arg(i / 1000, 2, 10, QLatin1Char('0')).arg(i));

    // Half short enough for the inode, half not.
    const QString links = root + QStringLiteral("/links");
    const QByteArray far = QByteArray("../elsewhere/").append(QByteArray(100, 'l'));
    for (int i = 0; i < 5000; ++i) {
        const QString folder = links + QStringLiteral("/d%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QByteArray target = (i % 2 ? far : QByteArray("../t")) + QByteArray::number(i);
        ::symlink(target.constData(), QFile::encodeName(folder + QStringLiteral("/link%1").arg(i)).constData());
    }

    const QString sparseFiles = root + QStringLiteral("/sparse-files");
    for (int i = 0; i < 5000; ++i) {
        const QString folder = sparseFiles + QStringLiteral("/d%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/s%1.img").arg(i));
        if (file.open(QIODevice::WriteOnly) && file.resize(qint64(64) << 10) && file.seek(qint64(32) << 10))
            file.write(QByteArray(4096, 's'));
    }
    return {{"5000 extents", extents},
            {"20000 x 2 KiB", smallFiles},
            {"30000 folders", folders},
            {"5000 links", links},
            {"5000 sparse", sparseFiles}};
}

// The entries of a tree, links not followed.
quint64 entriesOf(const QString &tree)
{
    quint64 entries = 0;
    QDirIterator walk(tree, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        ++entries;
    }
    return entries;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The sizing of tree for target against du -s of it, both with the tree in
// the page cache: seconds against seconds, medians of three runs.
double sizingAgainstDu(const QString &tree, const QString &target)
{
    std::vector<double> sizing, du;
    for (int round = 0; round < 3; ++round) {
        BackupData data;
        data.setTargetPath(target);
        data.addSources({tree});
        ComputeSourcesSizeThread thread(data);
        QElapsedTimer timer;
        timer.start();
        thread.start();
        thread.wait();
        sizing.push_back(double(timer.nsecsElapsed()));
        timer.restart();
        runTool(QStringLiteral("du"), {QStringLiteral("-s"), tree});
        du.push_back(double(timer.nsecsElapsed()));
    }
    return median(sizing) / median(du);
}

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
    QList<Tree> trees{{"small", root + QStringLiteral("/small")},
                      {"large", root + QStringLiteral("/large")},
                      {"sparse", root + QStringLiteral("/sparse")}};
    trees += buildLayoutTrees(root);
    trees += {{"/usr/include", QStringLiteral("/usr/include")}, {"/usr/share/doc", QStringLiteral("/usr/share/doc")}};
    QList<FileSystem> disks(std::begin(fileSystems), std::end(fileSystems));
    disks += layoutFileSystems();
    // TOLVA_SPACE_DISKS=xfs,ntfs: only those.
    const QStringList only = qEnvironmentVariable("TOLVA_SPACE_DISKS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!only.isEmpty())
        disks.removeIf([&](const FileSystem &system) { return !only.contains(QLatin1String(system.name)); });

    UsbTestbed usb;
    QSet<QByteArray> external;
    const QString volume = root + QStringLiteral("/volume");
    std::printf("%-16s %-13s %10s   %-18s %-16s %s\n", "tree", "disk", "taken", "estimate / taken", "du -sb / taken",
                "sizing / du -s");
    for (const Tree &tree : trees) {
        if (!QFileInfo(tree.path).isDir())
            continue;
        const quint64 apparent = apparentBytes(tree.path);
        // Room for every cluster the sparse file's holes take on exFAT,
        // and for a large cluster for every entry, in whole MiB.
        const quint64 room = (std::max(apparent * 4, entriesOf(tree.path) << 17) >> 20 << 20) + (quint64(512) << 20);
        for (const FileSystem &system : disks) {
            const QByteArray device = freshUsbVolume(system.mkfs, system.mounter, volume, room, usb, external);
            if (device.isEmpty()) {
                std::printf("%-16s %-13s skipped (no volume)\n", tree.name, system.name);
                continue;
            }
            const Outcome outcome = backUp(tree.path, volume + QLatin1Char('/'));
            const double time = sizingAgainstDu(tree.path, volume + QLatin1Char('/'));
            std::printf("%-16s %-13s %10s   %-18.3f %-16.3f %.2f%s\n", tree.name, system.name,
                        qPrintable(formatSize(outcome.taken)),
                        double(outcome.estimate) / double(outcome.taken), double(apparent) / double(outcome.taken), time,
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
        for (const BtrfsRooms &variant : btrfsVariants) {
            if (only.isEmpty() || only.contains(QLatin1String(variant.name)))
                backUpRoomByRoom(tree, variant, volume, room, usb, external);
        }
    }
    return 0;
}
