// What the sizing says a backup takes on the target disk, against what the
// copy then takes there: on ext4, on exFAT, whose clusters make small files
// take far more than their bytes, on ext3, whose files need blocks of block
// numbers, on NTFS through ntfs-3g, with a record for every file, on XFS,
// which takes inodes from the free space, on ext4 with bigalloc, whose
// files take clusters that statvfs does not tell, and on Btrfs room by room.

#include "usbtestbed.h" // first: GLib's names clash with Qt's keywords

#include "workertesting.h"

#include "computesourcessizethread.h"
#include "filecopythread.h"
#include "loopvolumes.h"
#include "targetspace.h"

#include <QTemporaryDir>

#include <map>

#include <fcntl.h>
#include <grp.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

quint64 freeBytes(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::syncfs(descriptor);
        ::close(descriptor);
    }
    struct statvfs space;
    return ::statvfs(QFile::encodeName(folder).constData(), &space) == 0
        ? quint64(space.f_bavail) * space.f_frsize
        : 0;
}

// A tree of one kind of entry: what a layout counts besides the data.
enum class Tree { Notes, LargeFiles, LongLinks, EmptyFiles, SparseFile };

// count entries of the kind in folders of 100 under source.
void buildTree(const QString &source, Tree tree, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = source + QStringLiteral("/sub%1").arg(i / 100);
        if (i % 100 == 0)
            makeFolder(folder);
        switch (tree) {
        case Tree::Notes:
            writeFile(folder + QStringLiteral("/note-%1.txt").arg(i), 1000 + i % 7);
            break;
        case Tree::LargeFiles:
            writeFile(folder + QStringLiteral("/large-%1.bin").arg(i), (1 << 20) + i * 1000);
            break;
        case Tree::LongLinks: {
            const QByteArray text = "../elsewhere/" + QByteArray(100, 'l') + QByteArray::number(i);
            QVERIFY(::symlink(text.constData(), QFile::encodeName(folder + QStringLiteral("/link-%1").arg(i))) == 0);
            break;
        }
        case Tree::EmptyFiles:
            writeFile(folder + QStringLiteral("/empty-%1").arg(i), 0);
            break;
        case Tree::SparseFile:
            // count KiB, 12 KiB of them data.
            QVERIFY(writeSparseFile(folder + QStringLiteral("/disk.img"), qint64(count) << 10, 8192, 12288));
            return;
        }
    }
}

// What each of a Btrfs volume's rooms holds, synced.
Rooms btrfsUsed(const QString &folder)
{
    freeBytes(folder);
    return usedRooms(folder);
}

} // namespace

Q_DECLARE_METATYPE(Tree)

class TestDiskUsage : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume ext4Volume{QString::fromUtf8(qgetenv("TOLVA_EXT4_VOLUME"))};
    LoopVolume exfatVolume{QString::fromUtf8(qgetenv("TOLVA_EXFAT_VOLUME"))};
    LoopVolume ext3Volume{QString::fromUtf8(qgetenv("TOLVA_EXT3_VOLUME"))};
    LoopVolume ntfsVolume{QString::fromUtf8(qgetenv("TOLVA_NTFS_VOLUME"))};
    LoopVolume xfsVolume{QString::fromUtf8(qgetenv("TOLVA_XFS_VOLUME"))};
    LoopVolume bigallocVolume{QString::fromUtf8(qgetenv("TOLVA_BIGALLOC_VOLUME"))};
    const std::map<QString, const LoopVolume *> volumes{{QStringLiteral("ext4"), &ext4Volume},
                                                        {QStringLiteral("exFAT"), &exfatVolume},
                                                        {QStringLiteral("ext3"), &ext3Volume},
                                                        {QStringLiteral("NTFS"), &ntfsVolume},
                                                        {QStringLiteral("XFS"), &xfsVolume},
                                                        {QStringLiteral("bigalloc"), &bigallocVolume},
                                                        {QStringLiteral("Btrfs"), &btrfsVolume}};
    LoopVolume btrfsVolume{QString::fromUtf8(qgetenv("TOLVA_BTRFS_VOLUME"))};
    QTemporaryDir sources;

    // The target folder on the volume, empty.
    QString targetOn(const LoopVolume &volume)
    {
        const QString target = volume.mountPoint + QStringLiteral("/backups/");
        makeFolder(target);
        app.setTargetPath(target);
        return target;
    }

    void sizeSources(const QString &source)
    {
        setSourceTable(app, {{source, SourceSize::notComputed}});
        ComputeSourcesSizeThread sizing(app);
        sizing.start();
        sizing.wait();
    }

    // The copy's errors, and what it took on the target's disk.
    QMap<QString, QString> copyOnto(const QString &target, quint64 *taken)
    {
        const quint64 before = freeBytes(target);
        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.startFor(&recorder);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 60000); }();
        copy.wait();
        *taken = before - freeBytes(target);
        return app.copyErrors();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        app.setBackupFolderName(QStringLiteral("-MyBackup-"));
        usb = std::make_unique<UsbTestbed>();
        for (const auto &[name, each] : volumes) {
            if (each->unavailable.isEmpty())
                QVERIFY(usb->addDisk(each->device));
        }
    }

    void cleanupTestCase() { usb.reset(); }

    void cleanup()
    {
        for (const auto &[name, each] : volumes) {
            if (each->unavailable.isEmpty())
                QDir(each->mountPoint + QStringLiteral("/backups")).removeRecursively();
        }
        QDir(sources.path()).removeRecursively();
        QDir().mkpath(sources.path());
    }

    // Trees whose bytes always fit, what they take on the disk only
    // sometimes. The estimate never lets a copy start that runs out of
    // room, and is close to what the copy takes.
    void estimateAgainstTheCopy_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fits");
        QTest::newRow("ext4, fits") << "ext4" << Tree::Notes << 1500 << true;
        QTest::newRow("ext4, long links") << "ext4" << Tree::LongLinks << 400 << true;
        QTest::newRow("exFAT, fits") << "exFAT" << Tree::Notes << 600 << true;
        QTest::newRow("exFAT, too many") << "exFAT" << Tree::Notes << 2500 << false;
        QTest::newRow("exFAT, a sparse file") << "exFAT" << Tree::SparseFile << 2048 << true;
        QTest::newRow("ext3, fits") << "ext3" << Tree::Notes << 1500 << true;
        QTest::newRow("ext3, large files") << "ext3" << Tree::LargeFiles << 12 << true;
        QTest::newRow("NTFS, fits") << "NTFS" << Tree::Notes << 300 << true;
        QTest::newRow("XFS, empty files") << "XFS" << Tree::EmptyFiles << 3000 << true;
        QTest::newRow("ext4 bigalloc, fits") << "bigalloc" << Tree::Notes << 200 << true;
    }

    void estimateAgainstTheCopy()
    {
        QFETCH(QString, disk);
        QFETCH(Tree, tree);
        QFETCH(int, count);
        QFETCH(bool, fits);
        const LoopVolume &volume = *volumes.at(disk);
        REQUIRE_LOOP_VOLUME(volume);
        const QString target = targetOn(volume);
        const QString source = sources.path() + QStringLiteral("/tree");
        buildTree(source, tree, count);

        sizeSources(source);
        const quint64 free = freeBytes(target);
        QVERIFY2(app.bytesToCopy() < free / 2, "the bytes alone must fit, with room to spare");
        const quint64 estimate = app.neededSpace();
        QCOMPARE(estimate <= free, fits);

        quint64 taken = 0;
        const QMap<QString, QString> errors = copyOnto(target, &taken);
        if (fits) {
            QCOMPARE(errors, (QMap<QString, QString>()));
            QVERIFY2(estimate >= taken, qPrintable(QStringLiteral("%1 < %2").arg(estimate).arg(taken)));
            // Within 5 %, and the few units a folder may be overcounted by.
            const quint64 folders = quint64(count / 100 + 2);
            QVERIFY2(estimate <= taken + taken / 20 + folders * 4 * DiskUsage::ofFolder(target).unit(),
                     qPrintable(QStringLiteral("%1 for %2").arg(estimate).arg(taken)));
        } else {
            // The copy would have run out of room part-way.
            QVERIFY(!errors.isEmpty());
            QVERIFY(errors.first().contains(QLatin1String("No space left on device")));
        }
    }

    // Btrfs keeps small files whole in its metadata, with every entry's
    // inode and names, in two copies: each room's estimate is at or above
    // what the copy takes there.
    void btrfsRoomByRoom_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("bytes");
        QTest::newRow("empty files") << 3000 << 0;
        QTest::newRow("inline files") << 3000 << 100;
        QTest::newRow("files of data extents") << 1000 << 3000;
    }

    void btrfsRoomByRoom()
    {
        QFETCH(int, files);
        QFETCH(int, bytes);
        REQUIRE_LOOP_VOLUME(btrfsVolume);
        const QString target = targetOn(btrfsVolume);
        const QString source = sources.path() + QStringLiteral("/notes");
        for (int i = 0; i < files; ++i) {
            if (i % 100 == 0)
                makeFolder(source + QStringLiteral("/sub%1").arg(i / 100));
            writeFile(source + QStringLiteral("/sub%1/note-%2.txt").arg(i / 100).arg(i), bytes);
        }

        sizeSources(source);
        const Rooms estimate = app.neededRooms();
        const Rooms before = btrfsUsed(target);
        quint64 taken = 0;
        QCOMPARE(copyOnto(target, &taken), (QMap<QString, QString>()));
        const Rooms after = btrfsUsed(target);
        const quint64 data = after.data - before.data;
        const quint64 metadata = after.metadata - before.metadata;
        QVERIFY2(estimate.data >= data, qPrintable(QStringLiteral("data %1 < %2").arg(estimate.data).arg(data)));
        QVERIFY2(estimate.metadata >= metadata,
                 qPrintable(QStringLiteral("metadata %1 < %2").arg(estimate.metadata).arg(metadata)));
        QVERIFY2(estimate.metadata <= metadata + metadata / 4,
                 qPrintable(QStringLiteral("metadata %1 for %2").arg(estimate.metadata).arg(metadata)));
        QCOMPARE(data == 0, bytes <= 2048);
    }

    // A 3 GiB file of a few KiB of data fits a small disk, and its copy
    // keeps the holes: the disk gives up what the data takes and no more.
    // A source that is a link to it is copied as the file, and sized so.
    // On ext3 the sizing reads the file's stretches of data.
    void sparseFileByItsData_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("source");
        QTest::newRow("ext4, a folder holding it") << "ext4" << "images";
        QTest::newRow("ext4, a link to it") << "ext4" << "disk-link.img";
        QTest::newRow("ext3, a link to it") << "ext3" << "disk-link.img";
    }

    void sparseFileByItsData()
    {
        QFETCH(QString, disk);
        QFETCH(QString, source);
        const LoopVolume &volume = *volumes.at(disk);
        REQUIRE_LOOP_VOLUME(volume);
        const QString target = targetOn(volume);
        const QString images = sources.path() + QStringLiteral("/images");
        makeFolder(images);
        QVERIFY(writeSparseFile(images + QStringLiteral("/disk.img"), qint64(3) << 30, qint64(1) << 30, 12000));
        QVERIFY(QFile::link(images + QStringLiteral("/disk.img"), sources.path() + QStringLiteral("/disk-link.img")));
        source = sources.path() + QLatin1Char('/') + source;

        sizeSources(source);
        QCOMPARE(app.sources().value(source).size, quint64(3) << 30);
        const quint64 estimate = app.neededSpace();
        QVERIFY2(estimate < (quint64(1) << 20), qPrintable(QString::number(estimate)));
        QVERIFY(estimate <= freeBytes(target));

        quint64 taken = 0;
        QCOMPARE(copyOnto(target, &taken), (QMap<QString, QString>()));
        QVERIFY2(taken <= estimate, qPrintable(QStringLiteral("%1 > %2").arg(taken).arg(estimate)));
        const QStringList backups = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(backups.size(), 1);
        const QString copied = target + backups.first() + QLatin1Char('/') + QFileInfo(source).fileName()
            + (QFileInfo(source).isSymLink() ? QString() : QStringLiteral("/disk.img"));
        QVERIFY(!QFileInfo(copied).isSymLink());
        QCOMPARE(QFileInfo(copied).size(), qint64(3) << 30);
    }

    // ext4 with bigalloc allocates 64 KiB clusters of 1 KiB blocks; statvfs
    // tells the block. A process that may read the disk's device finds the
    // cluster in the superblock, any other in ext4's count of free clusters.
    void bigallocCluster_data()
    {
        QTest::addColumn<uint>("user");
        QTest::newRow("root") << 0u;
        QTest::newRow("a user without rights to the device") << 65534u;
    }

    void bigallocCluster()
    {
        QFETCH(uint, user);
        REQUIRE_LOOP_VOLUME(bigallocVolume);
        QProcess probe;
        probe.setChildProcessModifier([user] {
            if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(3);
        });
        probe.start(qEnvironmentVariable("TOLVA_DISK_UNIT_PROBE"), {bigallocVolume.mountPoint});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("65536"));
    }

    // On another kind of disk the same sources take another room: a new
    // target sizes them again.
    void anotherDiskSizesAgain()
    {
        REQUIRE_LOOP_VOLUME(ext4Volume);
        REQUIRE_LOOP_VOLUME(exfatVolume);
        const QString source = sources.path() + QStringLiteral("/notes");
        makeFolder(source);
        for (int i = 0; i < 50; ++i)
            writeFile(source + QStringLiteral("/note-%1.txt").arg(i), 100);
        app.setTargetPath(ext4Volume.mountPoint + QStringLiteral("/"));
        sizeSources(source);
        const quint64 onExt4 = app.sources().value(source).onDisk;

        app.setTargetPath(exfatVolume.mountPoint + QStringLiteral("/"));
        ComputeSourcesSizeThread sizing(app);
        sizing.start();
        sizing.wait();
        const quint64 onExfat = app.sources().value(source).onDisk;
        QCOMPARE(app.sources().value(source).size, quint64(50 * 100));
        QVERIFY2(onExfat != onExt4 && onExfat != SourceSize::notComputed,
                 qPrintable(QStringLiteral("%1 on both").arg(onExfat)));
        QCOMPARE(app.sizedFor(), DiskUsage::ofFolder(exfatVolume.mountPoint));
    }
};

TOLVA_WORKER_TEST_MAIN(TestDiskUsage)
#include "tst_diskusage.moc"
