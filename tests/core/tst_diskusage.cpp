// What the sizing says a backup takes on the target disk, against what the
// copy then takes there: on ext4, on exFAT, whose clusters make small files
// take far more than their bytes, and on Btrfs room by room.

#include "usbtestbed.h" // first: GLib's names clash with Qt's keywords

#include "workertesting.h"

#include "computesourcessizethread.h"
#include "filecopythread.h"
#include "loopvolumes.h"
#include "targetspace.h"

#include <QTemporaryDir>

#include <fcntl.h>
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

// What each of a Btrfs volume's rooms holds, synced.
Rooms btrfsUsed(const QString &folder)
{
    freeBytes(folder);
    return usedRooms(folder);
}

} // namespace

class TestDiskUsage : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume ext4Volume{QString::fromUtf8(qgetenv("TOLVA_EXT4_VOLUME"))};
    LoopVolume exfatVolume{QString::fromUtf8(qgetenv("TOLVA_EXFAT_VOLUME"))};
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
        for (const LoopVolume *each : {&ext4Volume, &exfatVolume, &btrfsVolume}) {
            if (each->unavailable.isEmpty())
                QVERIFY(usb->addDisk(each->device));
        }
    }

    void cleanupTestCase() { usb.reset(); }

    void cleanup()
    {
        for (const LoopVolume *each : {&ext4Volume, &exfatVolume, &btrfsVolume}) {
            if (each->unavailable.isEmpty())
                QDir(each->mountPoint + QStringLiteral("/backups")).removeRecursively();
        }
        QDir(sources.path()).removeRecursively();
        QDir().mkpath(sources.path());
    }

    // Many small files: their bytes always fit, what they take on the disk
    // only sometimes. The estimate never lets a copy start that runs out of
    // room, and is close to what the copy takes.
    void estimateAgainstTheCopy_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("fits");
        QTest::newRow("ext4, fits") << false << 1500 << true;
        QTest::newRow("exFAT, fits") << true << 600 << true;
        QTest::newRow("exFAT, too many") << true << 2500 << false;
    }

    void estimateAgainstTheCopy()
    {
        QFETCH(bool, exfat);
        QFETCH(int, files);
        QFETCH(bool, fits);
        const LoopVolume &volume = exfat ? exfatVolume : ext4Volume;
        REQUIRE_LOOP_VOLUME(volume);
        const QString target = targetOn(volume);
        const QString source = sources.path() + QStringLiteral("/notes");
        for (int i = 0; i < files; ++i) {
            if (i % 100 == 0)
                makeFolder(source + QStringLiteral("/sub%1").arg(i / 100));
            writeFile(source + QStringLiteral("/sub%1/note-%2.txt").arg(i / 100).arg(i), 1000 + i % 7);
        }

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
            const quint64 folders = quint64(files / 100 + 2);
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
    void sparseFileByItsData()
    {
        REQUIRE_LOOP_VOLUME(ext4Volume);
        const QString target = targetOn(ext4Volume);
        const QString source = sources.path() + QStringLiteral("/images");
        makeFolder(source);
        QVERIFY(writeSparseFile(source + QStringLiteral("/disk.img"), qint64(3) << 30, qint64(1) << 30, 12000));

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
        QCOMPARE(QFileInfo(target + backups.first() + QStringLiteral("/images/disk.img")).size(),
                 qint64(3) << 30);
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
