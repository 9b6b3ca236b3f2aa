// A backup onto USB disks formatted Btrfs and XFS: the target is found on
// its disk (inside a Btrfs subvolume too, whose device number the mount
// table does not list), and the backup equals its source, a sparse file
// with its holes. Old backups that hold subvolumes are of the target's
// mount: measured and deleted whole. A disk shut down in the middle of a
// copy loses no name without an entry.

#include "usbtestbed.h"

#include "workertesting.h"

#include "backuptrees.h"
#include "filecopythread.h"
#include "filedeletethread.h"
#include "loopvolumes.h"
#include "treewalks.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTargetFileSystems : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume btrfsVolume{QString::fromUtf8(qgetenv("TOLVA_BTRFS_VOLUME"))};
    LoopVolume xfsVolume{QString::fromUtf8(qgetenv("TOLVA_XFS_VOLUME"))};
    LoopVolume ext4Volume{QString::fromUtf8(qgetenv("TOLVA_EXT4_VOLUME"))};

    // Files and folders of their own modes and times, and links that stay
    // links.
    static void makeSource(const QString &src)
    {
        makeFolder(src + QStringLiteral("/sub"));
        makeFolder(src + QStringLiteral("/sub/readonly"));
        writeFile(src + QStringLiteral("/a.txt"), 1000);
        writeFile(src + QStringLiteral("/sub/b.bin"), 3 * 8192 + 5, 'b');
        writeFile(src + QStringLiteral("/sub/readonly/c"), 70000, 'c');
        writeFile(src + QStringLiteral("/empty"), 0);
        makeLink(QStringLiteral("a.txt"), src + QStringLiteral("/latest"));
        makeLink(QStringLiteral("missing"), src + QStringLiteral("/sub/broken"));
        const std::pair<const char *, mode_t> modes[] = {
            {"/a.txt", 0640}, {"/sub/b.bin", 0600}, {"/sub/readonly/c", 0444}, {"/empty", 0755},
            {"/sub/readonly", 0555}, {"/sub", 0750}};
        time_t modified = 1000000000;
        for (const auto &[name, mode] : modes) {
            QVERIFY2(setModeAndTime(QFile::encodeName(src) + name, mode, modified, 123456789), name);
            modified += 86400;
        }
    }

    const LoopVolume &volumeOf(const QString &fileSystem) const
    {
        return fileSystem == QLatin1String("btrfs") ? btrfsVolume
            : fileSystem == QLatin1String("xfs")    ? xfsVolume
                                                    : ext4Volume;
    }

    // Starts a copy of src, sized at size, into the new folder target; the
    // backup's path.
    QString startCopy(FileCopyThread &copy, EventRecorder &recorder, const QString &src, const QString &target,
                      quint64 size = 0)
    {
        makeFolder(target);
        app.setTargetPath(target);
        setSourceTable(app, {{src, size}});
        const QString backup = target + app.nextBackupFolderName();
        copy.startFor(&recorder);
        return backup;
    }

    // A whole backup of src, sized at size, into a new target folder; the
    // backup folder's path.
    QString backUp(const QString &src, quint64 size, const QString &target)
    {
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = startCopy(copy, recorder, src, target, size);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 60000); }();
        copy.wait();
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        usb = std::make_unique<UsbTestbed>();
        for (const LoopVolume *volume : {&btrfsVolume, &xfsVolume, &ext4Volume}) {
            if (volume->unavailable.isEmpty())
                QVERIFY(usb->addDisk(volume->device));
        }
        app.setBackupFolderName(QStringLiteral("-Test-"));
    }

    void cleanupTestCase() { usb.reset(); }

    void backupEqualsItsSource_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("inSubvolume");
        QTest::newRow("Btrfs") << QStringLiteral("btrfs") << false;
        QTest::newRow("Btrfs subvolume") << QStringLiteral("btrfs") << true;
        QTest::newRow("XFS") << QStringLiteral("xfs") << false;
    }

    void backupEqualsItsSource()
    {
        QFETCH(QString, fileSystem);
        QFETCH(bool, inSubvolume);
        const LoopVolume &volume = volumeOf(fileSystem);
        REQUIRE_LOOP_VOLUME(volume);
        QTemporaryDir sources;
        QVERIFY(sources.isValid());
        const QString src = sources.filePath(QStringLiteral("src"));
        makeFolder(src);
        makeSource(src);

        QTemporaryDir disk(volume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(disk.isValid());
        QString holder = disk.path();
        if (inSubvolume) {
            holder += QStringLiteral("/subvolume");
            QVERIFY(createSubvolume(holder));
        }
        const QString folder = backUp(src, 0, holder + QStringLiteral("/backups/"));
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(differencesBetween(folder + QStringLiteral("/src"), src), QStringList());
        QVERIFY(app.freeSpace() > 0);

        makeRemovable(disk.path());
        if (inSubvolume)
            QVERIFY(QDir(holder).removeRecursively()); // an empty subvolume goes as a folder does
    }

    // A file of many scattered stretches keeps its holes: its copy takes
    // about the blocks of its data, not those of its size.
    void sparseFileKeepsItsHoles_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::newRow("XFS") << QStringLiteral("xfs");
        QTest::newRow("Btrfs") << QStringLiteral("btrfs");
    }

    void sparseFileKeepsItsHoles()
    {
        QFETCH(QString, fileSystem);
        const LoopVolume &volume = volumeOf(fileSystem);
        REQUIRE_LOOP_VOLUME(volume);
        QTemporaryDir sources;
        QVERIFY(sources.isValid());
        const QString src = sources.filePath(QStringLiteral("src"));
        makeFolder(src);
        // 5 000 stretches of 4 KiB, one every 16 KiB: 20 MB of data in 80 MB.
        constexpr int stretches = 5000;
        constexpr qint64 stretch = 4096;
        const QByteArray file = QFile::encodeName(src + QStringLiteral("/sparse"));
        {
            const int out = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(out >= 0);
            for (int i = 0; i < stretches; ++i) {
                const QByteArray data(stretch, char('a' + i % 26));
                QCOMPARE(::pwrite(out, data.constData(), size_t(stretch), off_t(i) * 4 * stretch), ssize_t(stretch));
            }
            ::close(out);
        }

        QTemporaryDir disk(volume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(disk.isValid());
        const QString folder = backUp(src, quint64(stretches) * stretch, disk.path() + QStringLiteral("/backups/"));
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(differencesBetween(folder + QStringLiteral("/src"), src), QStringList());
        const qint64 dataBlocks = stretches * stretch / 512;
        const qint64 taken = allocatedBlocks(folder, "src/sparse");
        QVERIFY2(taken >= dataBlocks && taken <= dataBlocks + dataBlocks / 20,
                 qPrintable(QStringLiteral("%1 blocks for %2 of data").arg(taken).arg(dataBlocks)));
        makeRemovable(disk.path());
    }

    void oldBackupWithSubvolumesGoesWhole_data()
    {
        QTest::addColumn<bool>("backupIsSubvolume");
        QTest::addColumn<bool>("deletionRun"); // else removeDirectory()
        QTest::newRow("subvolume inside, deletion") << false << true;
        QTest::newRow("subvolume inside, removeDirectory") << false << false;
        QTest::newRow("backup a subvolume, deletion") << true << true;
        QTest::newRow("backup a subvolume, removeDirectory") << true << false;
    }

    void oldBackupWithSubvolumesGoesWhole()
    {
        QFETCH(bool, backupIsSubvolume);
        QFETCH(bool, deletionRun);
        REQUIRE_LOOP_VOLUME(btrfsVolume);
        QTemporaryDir disk(btrfsVolume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(disk.isValid());
        const QString target = disk.path() + QStringLiteral("/backups/");
        makeFolder(target);
        app.setTargetPath(target);
        const QString name = QStringLiteral("2003-05-01-Test-01");
        const QString old = target + name;
        if (backupIsSubvolume)
            QVERIFY(createSubvolume(old));
        else
            makeFolder(old);
        QVERIFY(createSubvolume(old + QStringLiteral("/sub")));
        makeFolder(old + QStringLiteral("/sub/deeper"));
        writeFile(old + QStringLiteral("/a"), 100);
        writeFile(old + QStringLiteral("/sub/b"), 200);
        writeFile(old + QStringLiteral("/sub/deeper/c"), 300);

        QVERIFY(isFolderOnHoldersMount(old));
        // Every entry counts, those in the subvolumes too.
        const quint64 taken = blocksOf({old, old + QStringLiteral("/a"), old + QStringLiteral("/sub"),
                                        old + QStringLiteral("/sub/b"), old + QStringLiteral("/sub/deeper"),
                                        old + QStringLiteral("/sub/deeper/c")});
        QVERIFY(taken >= 3 * 512);
        QCOMPARE(directorySize(old), taken);
        if (deletionRun) {
            app.deleteCandidates() = {{name, DeleteCandidate{true, true, taken}}};
            app.deleteErrors().clear();
            EventRecorder recorder;
            FileDeleteThread deletion(app);
            deletion.startFor(&recorder);
            QTRY_COMPARE(recorder.count(DeleteDoneEvent::eventType), 1);
            deletion.wait();
            QCOMPARE(app.deleteErrors(), QStringList());
        } else {
            removeDirectory(old);
        }
        QVERIFY(!QFileInfo::exists(old));
    }

    // The disk shuts down in the middle of a copy, as a file system does
    // whose disk fails its flushes, and is mounted again: each source entry
    // that is not there under its own name has an entry in the table, but
    // for those the copy never reached, since it stopped writing at once,
    // with an entry that says so. The disk loses the names made since its
    // last good sync, which its flushes of folders do not tell on XFS.
    void shutDownMidCopy_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::newRow("XFS") << QStringLiteral("xfs");
        QTest::newRow("ext4") << QStringLiteral("ext4");
    }

    void shutDownMidCopy()
    {
        QFETCH(QString, fileSystem);
        const LoopVolume &volume = volumeOf(fileSystem);
        REQUIRE_LOOP_VOLUME(volume);
        QTemporaryDir sources;
        QVERIFY(sources.isValid());
        const QString src = sources.filePath(QStringLiteral("src"));
        // More files than the copy writes ahead, walked in the order of
        // their paths: in each folder the files, then a link and a pipe.
        QStringList entries;
        for (int folder = 0; folder < 10; ++folder) {
            const QString inside = QStringLiteral("d%1/").arg(folder, 2, 10, QLatin1Char('0'));
            makeFolder(src + QLatin1Char('/') + inside);
            for (int file = 0; file < 1000; ++file) {
                entries << inside + QStringLiteral("f%1").arg(file, 4, 10, QLatin1Char('0'));
                writeFile(src + QLatin1Char('/') + entries.last(), 1000 + file, char('a' + file % 26));
            }
            entries << inside + QStringLiteral("l");
            makeLink(QStringLiteral("f0000"), src + QLatin1Char('/') + entries.last());
            entries << inside + QStringLiteral("p");
            QCOMPARE(::mkfifo(QFile::encodeName(src + QLatin1Char('/') + entries.last()).constData(), 0644), 0);
        }

        QTemporaryDir disk(volume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(disk.isValid());
        disk.setAutoRemove(false); // the disk is mounted again by then
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString backup = startCopy(copy, recorder, src, disk.path() + QStringLiteral("/backups/"));
        // The first names show once the first batch is synced.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(backup + QStringLiteral("/src/d00/f0000")), 60000);
        QVERIFY(runVolumeTool(QStringLiteral("xfs_io"), {QStringLiteral("-x"), QStringLiteral("-c"),
                                                         QStringLiteral("shutdown"), volume.mountPoint}));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 120000);
        copy.wait();
        QVERIFY(runVolumeTool(QStringLiteral("umount"), {volume.mountPoint}));
        QVERIFY(runVolumeTool(QStringLiteral("mount"),
                              {QStringLiteral("/dev/") + QString::fromLatin1(volume.device), volume.mountPoint}));
        const auto removeRun = qScopeGuard([&] {
            makeRemovable(disk.path());
            QDir(disk.path()).removeRecursively();
        });

        const QMap<QString, QString> &errors = app.copyErrors();
        QVERIFY2(errors.value(backup).startsWith(QLatin1String("The copy stopped: the disk takes no more writes")),
                 qPrintable(errors.value(backup)));
        // Kept: under its name, as its source is.
        const auto keeps = [&](const QString &entry) {
            const QString copied = backup + QStringLiteral("/src/") + entry;
            const QString original = src + QLatin1Char('/') + entry;
            struct stat status;
            if (::lstat(QFile::encodeName(copied).constData(), &status) != 0)
                return false;
            if (entry.endsWith(QLatin1Char('l')))
                return S_ISLNK(status.st_mode);
            if (entry.endsWith(QLatin1Char('p')))
                return S_ISFIFO(status.st_mode);
            return S_ISREG(status.st_mode) && contents(copied) == contents(original);
        };
        const CopyLosses losses(entries, keeps,
                                [&](const QString &entry) { return entryOfItemOrFolder(errors, src, entry); });
        qInfo("%s, %lld entries: %s", qPrintable(fileSystem), qlonglong(entries.size()), qPrintable(losses.text()));
        QVERIFY2(losses.lostUntold.isEmpty(), qPrintable(losses.lostUntold.mid(0, 5).join(QLatin1String(", "))));
    }
};

TOLVA_WORKER_TEST_MAIN(TestTargetFileSystems)
#include "tst_targetfilesystems.moc"
