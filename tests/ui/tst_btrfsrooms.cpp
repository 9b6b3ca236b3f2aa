// The full-target road on Btrfs, which keeps file data in data chunks and
// small files whole in its metadata, each with a room of its own: the check
// counts them apart, and an old backup is deleted only for the room it frees.

#include "targetfulltesting.h"
#include "uitestmain.h"

#include "backupinprogressform.h"
#include "targetfullnewdriveform.h"
#include "targetfullprepareform.h"

namespace {
constexpr qint64 MiB = 1024 * 1024;
}

class BtrfsRoomsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tinyFilesAreNotDeletedForData();
    void smallFilesOntoFullDataChunks();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    // The page the road ends on once the measurement is done.
    void waitForMoreRoomPage()
    {
        QVERIFY(shownScreen<targetFullPrepareForm>());
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<targetFullPrepareForm *>(app().currentPage()), 30000);
        QVERIFY(shownScreen<targetFullNewDriveForm>());
    }

    FullTarget disk;
};

void BtrfsRoomsTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(disk.volume);
    QVERIFY(disk.start());
}

void BtrfsRoomsTest::init()
{
    QVERIFY(disk.reset());
    QDir(disk.volume.mountPoint + QStringLiteral("/filler")).removeRecursively();
}

// Two old backups of files of a few bytes, which Btrfs keeps in its
// metadata: their blocks say they take megabytes, but deleting them frees
// no data room, so a source that lacks data room deletes nothing.
void BtrfsRoomsTest::tinyFilesAreNotDeletedForData()
{
    const QStringList olds{QStringLiteral("2020-01-01-MyBackup-01"), QStringLiteral("2020-01-02-MyBackup-01")};
    for (const QString &old : olds) {
        for (int i = 0; i < 1500; ++i)
            QVERIFY(writeFile(disk.oldBackup(old) + QStringLiteral("/note-%1").arg(i), 1 + i % 64, Fill::Data));
    }
    ::sync();
    const quint64 blocks = blocksOf(filesBelow(disk.oldBackup(olds.first())));
    QVERIFY2(blocks > quint64(1500 * 512), qPrintable(QString::number(blocks)));
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + 2 * MiB, Fill::Data));

    app().backupNow();
    waitForMoreRoomPage();
    for (const QString &old : olds)
        QCOMPARE(filesBelow(disk.oldBackup(old)).size(), 1500);
    const QMap<QString, DeleteCandidate> &candidates = app().data().deleteCandidates();
    QCOMPARE(candidates.keys(), olds);
    for (const DeleteCandidate &candidate : candidates) {
        QVERIFY(!candidate.proposed);
        QVERIFY(candidate.frees.metadata > 0);
        QCOMPARE(candidate.frees.data, quint64(0));
    }
}

// Data chunks hold all the disk, mostly empty: the free space statvfs tells
// is large, but the metadata room is not, and a tree of small files, each
// kept in the metadata, takes the full-disk road before any copy.
void BtrfsRoomsTest::smallFilesOntoFullDataChunks()
{
    // Files of 1 MiB until the disk is full, then all but every eighth
    // removed: each data chunk keeps some, so none goes back.
    const QString filler = disk.volume.mountPoint + QStringLiteral("/filler");
    QVERIFY(QDir().mkpath(filler));
    int files = 0;
    while (writeFile(filler + QStringLiteral("/%1").arg(files), MiB, Fill::Data))
        ++files;
    for (int i = 0; i < files; ++i) {
        if (i % 8 != 0)
            QVERIFY(QFile::remove(filler + QStringLiteral("/%1").arg(i)));
    }
    ::sync();
    const FreeRooms rooms = app().data().freeRooms();
    QVERIFY(rooms.twoRooms);
    QVERIFY2(rooms.unallocated < quint64(8 * MiB), qPrintable(QString::number(rooms.unallocated)));

    // Files of 2 KiB whose bytes are half the metadata room: with their
    // inodes and names they take more than that room, while their bytes
    // are a fraction of the data room.
    const int count = int(rooms.metadata / 2 / 2048);
    QVERIFY(count > 1000);
    for (int i = 0; i < count; ++i) {
        const QString folder = disk.sources + QStringLiteral("/part-%1").arg(i / 100);
        QVERIFY(writeFile(folder + QStringLiteral("/page-%1").arg(i), 2048, Fill::Data));
    }
    app().addSources({disk.sources});
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(30000)));
    QVERIFY(quint64(count) * 2048 * 5 < app().data().freeSpace());

    app().backupNow();
    waitForMoreRoomPage();
    QVERIFY(backupFolders(disk.target).isEmpty());
}

TOLVA_UI_TEST_MAIN(BtrfsRoomsTest)
#include "tst_btrfsrooms.moc"
