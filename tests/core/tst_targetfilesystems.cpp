// A backup onto USB disks formatted Btrfs and XFS: the target is found on
// its disk (inside a Btrfs subvolume too, whose device number the mount
// table does not list), and the backup equals its source. Old backups that
// hold subvolumes are of the target's mount: measured and deleted whole.

#include "usbtestbed.h"

#include "workertesting.h"

#include "backuptrees.h"
#include "filecopythread.h"
#include "filedeletethread.h"
#include "loopvolumes.h"
#include "treewalks.h"

#include <QTemporaryDir>

#include <memory>

class TestTargetFileSystems : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume btrfsVolume{QString::fromUtf8(qgetenv("TOLVA_BTRFS_VOLUME"))};
    LoopVolume xfsVolume{QString::fromUtf8(qgetenv("TOLVA_XFS_VOLUME"))};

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

private slots:
    void initTestCase()
    {
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        usb = std::make_unique<UsbTestbed>();
        for (const LoopVolume *volume : {&btrfsVolume, &xfsVolume}) {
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
        const LoopVolume &volume = fileSystem == QLatin1String("btrfs") ? btrfsVolume : xfsVolume;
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
        const QString target = holder + QStringLiteral("/backups/");
        makeFolder(target);
        app.setTargetPath(target);
        setSourceTable(app, {{src, 0}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = target + app.nextBackupFolderName();
        copy.startFor(&recorder);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 30000);
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(differencesBetween(folder + QStringLiteral("/src"), src), QStringList());
        QVERIFY(app.freeSpace() > 0);

        makeRemovable(disk.path());
        if (inSubvolume)
            QVERIFY(QDir(holder).removeRecursively()); // an empty subvolume goes as a folder does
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
};

TOLVA_WORKER_TEST_MAIN(TestTargetFileSystems)
#include "tst_targetfilesystems.moc"
