// What a backup takes on the disk, against what the program estimates
// before it starts and against the apparent size du -sb tells, on fresh
// ext4 and exFAT volumes (root only: it mounts loop images).
//
//   tolva_space_bench [scratch parent folder]
//
// For each tree (the bench's small, large and sparse trees, and /usr/include
// and /usr/share/doc as they are on this machine) and each file system it
// prints what the copy took (the free space before less the free space
// after, once synced) and the two ratios to it: the estimate must never be
// below 1, or the check could let a backup start that runs out of room.

#include "usbtestbed.h"

#include "benchsupport.h"

#include "backupdata.h"
#include "computesourcessizethread.h"
#include "filecopythread.h"
#include "sizetext.h"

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
    ComputeSourcesSizeThread sizing(data);
    sizing.start();
    sizing.wait();
    Outcome outcome;
    outcome.estimate = data.neededSpace();

    syncFolder(target);
    const quint64 before = freeBytes(target);
    QObject events;
    FileCopyThread copy(data);
    copy.startFor(&events);
    copy.wait();
    QCoreApplication::sendPostedEvents(&events);
    syncFolder(target);
    outcome.taken = before - freeBytes(target);
    outcome.errors = int(data.copyErrors().size());
    return outcome;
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
    const QList<Tree> trees{{"small", root + QStringLiteral("/small")},
                            {"large", root + QStringLiteral("/large")},
                            {"sparse", root + QStringLiteral("/sparse")},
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
            const QByteArray device = mountFreshImage(system.mkfs, system.mounter, volume, room);
            if (device.isEmpty()) {
                std::printf("%-16s %-6s skipped (no volume)\n", tree.name, system.name);
                continue;
            }
            const QByteArray sysname = device.mid(device.lastIndexOf('/') + 1);
            if (!external.contains(sysname) && usb.addDisk(sysname))
                external.insert(sysname);
            const Outcome outcome = backUp(tree.path, volume + QLatin1Char('/'));
            std::printf("%-16s %-6s %10s   %-22.3f %-18.3f%s\n", tree.name, system.name,
                        qPrintable(formatSize(outcome.taken)),
                        double(outcome.estimate) / double(outcome.taken), double(apparent) / double(outcome.taken),
                        outcome.errors ? qPrintable(QStringLiteral("  (%1 copy errors)").arg(outcome.errors)) : "");
            std::fflush(stdout);
            unmountImage(volume, device);
        }
    }
    return 0;
}
