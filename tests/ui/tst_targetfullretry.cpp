// The backup tried again after a deletion, on a disk that gives the room
// back after the removal has returned: XFS frees the extents of a file of
// many stretches in the background, Btrfs when its transaction commits. The
// retry must see the room all the same.

#include "targetfulltesting.h"
#include "uitestmain.h"

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "targetfulldeleteform.h"
#include "targetfullnewdriveform.h"
#include "targetfullprepareform.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr unsigned long xfsMagic = 0x58465342;
constexpr unsigned long btrfsMagic = 0x9123683e;
constexpr qint64 stretch = 4 * KiB;

// count stretches of data, each followed by a hole as long: one extent
// each. The size is set first, so that XFS keeps the holes.
bool writeStretches(const QString &path, int count)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const QByteArray data(stretch, 'x');
    bool written = ::ftruncate(file, off_t(count) * 2 * stretch) == 0;
    for (int i = 0; written && i < count; ++i)
        written = ::pwrite(file, data.constData(), size_t(stretch), off_t(i) * 2 * stretch) == stretch;
    written = written && ::fsync(file) == 0;
    return ::close(file) == 0 && written;
}

// A file whose blocks are taken without writing them.
bool reserveFile(const QString &path, qint64 bytes)
{
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const bool reserved = ::posix_fallocate(file, 0, off_t(bytes)) == 0 && ::fsync(file) == 0;
    return ::close(file) == 0 && reserved;
}

QString shownPageName()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            return QString::fromLatin1(window->metaObject()->className());
    }
    return QString();
}

} // namespace

class TargetFullRetryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void retrySeesTheRoomTheDeletionFreed();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }

    FullTarget disk;
    unsigned long kind = 0; // statfs's magic number of the disk
};

void TargetFullRetryTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(disk.volume);
    struct statfs fileSystem;
    QVERIFY(::statfs(QFile::encodeName(disk.volume.mountPoint).constData(), &fileSystem) == 0);
    kind = static_cast<unsigned long>(fileSystem.f_type);
    QVERIFY(kind == xfsMagic || kind == btrfsMagic);
    QVERIFY(disk.start());
    QVERIFY(disk.reset());
}

void TargetFullRetryTest::retrySeesTheRoomTheDeletionFreed()
{
    const QString oldest = QStringLiteral("2020-01-01-MyBackup-01");
    const QString newer = QStringLiteral("2020-02-01-MyBackup-01");
    // 160 MiB that come back late: on XFS in 40 000 extents, which it takes
    // some tenths of a second to free once the file is removed; on Btrfs in
    // any form, none of it free before the next commit.
    QVERIFY(QDir().mkpath(disk.oldBackup(oldest)) && QDir().mkpath(disk.oldBackup(newer)));
    const QString mail = disk.oldBackup(oldest) + QStringLiteral("/mail.db");
    QVERIFY(kind == xfsMagic ? writeStretches(mail, 40000) : reserveFile(mail, 160 * MiB));
    QVERIFY(reserveFile(disk.oldBackup(newer) + QStringLiteral("/kept.bin"),
                        qint64(app().data().freeSpace()) - 8 * MiB));
    // Deleting the oldest alone makes the room; most of it has to come back
    // before the backup fits.
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + 128 * MiB, Fill::Data));

    app().backupNow();
    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<targetFullDeleteForm>(), 30000);
    targetFullDeleteForm *proposal = shownScreen<targetFullDeleteForm>();
    QCOMPARE(rowTexts(proposal->oldBackupsListView, 0), QStringList{oldest});
    QVERIFY(clickChild(proposal, "deletePushButton"));

    // The next page after the deletion: the copy, not a new measurement
    // leading to the newer backup.
    const auto afterDeletion = [] {
        return shownScreen<backupInProgressForm>() || shownScreen<completeSuccessForm>()
            || shownScreen<completeWithErrorsForm>() || shownScreen<targetFullPrepareForm>()
            || shownScreen<targetFullDeleteForm>() || shownScreen<targetFullNewDriveForm>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(afterDeletion(), 30000);
    QVERIFY2(!shownScreen<targetFullPrepareForm>() && !shownScreen<targetFullDeleteForm>()
                 && !shownScreen<targetFullNewDriveForm>(),
             qPrintable(QStringLiteral("after the deletion: ") + shownPageName()));
    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<completeSuccessForm>(), 120000);
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    QVERIFY(QFileInfo::exists(disk.oldBackup(newer) + QStringLiteral("/kept.bin")));
    const QStringList made = disk.madeToday();
    QCOMPARE(made.size(), 1);
    QCOMPARE(QFileInfo(disk.target + made.first() + QStringLiteral("/Documents/report.bin")).size(),
             QFileInfo(disk.sources + QStringLiteral("/report.bin")).size());
}

TOLVA_UI_TEST_MAIN(TargetFullRetryTest)
#include "tst_targetfullretry.moc"
