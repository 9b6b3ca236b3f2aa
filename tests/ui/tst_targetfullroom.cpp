// A backup that does not fit: the page that measures the old backups, and
// the page that asks for more room when deleting them would not be enough.

#include "targetfulltesting.h"
#include "uitestmain.h"

#include "backupinprogressform.h"
#include "mainform.h"
#include "targetfulldeleteform.h"
#include "targetfullnewdriveform.h"
#include "targetfullprepareform.h"

namespace {
constexpr qint64 MiB = 1024 * 1024;
}

// Each test fills a reset target, starts a backup that does not fit, and follows the pages that
// come after.
class TargetFullRoomTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void measurementHandsOverToTheProposal();
    void cancelStopsTheMeasurement_data();
    void cancelStopsTheMeasurement();
    void moreRoomWhenDeletingIsNotEnough_data();
    void moreRoomWhenDeletingIsNotEnough();
    void retryAfterRoomWasMadeByHand();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    // Sources that lack missing bytes of the room now free.
    void needMoreThanFree(qint64 missing)
    {
        // The free room is read now, so folders written earlier in a test are already counted.
        QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + missing, Fill::Data));
    }

    FullTarget disk;
};

void TargetFullRoomTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(disk.volume);
    QVERIFY(disk.start());
}

void TargetFullRoomTest::init()
{
    QVERIFY(disk.reset());
}

// Two 3 MiB backups against 1 MiB missing: the oldest alone is enough, so only it is proposed.
void TargetFullRoomTest::measurementHandsOverToTheProposal()
{
    const QString oldest = QStringLiteral("2020-01-01-MyBackup-01");
    const QString newer = QStringLiteral("2020-01-02-MyBackup-01");
    QVERIFY(writeFile(disk.oldBackup(oldest) + QStringLiteral("/a"), 3 * MiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(newer) + QStringLiteral("/a"), 3 * MiB, Fill::Data));
    needMoreThanFree(1 * MiB);

    app().backupNow();
    // A QPointer, since the page is deleted once the proposal replaces it.
    QPointer<targetFullPrepareForm> page = qobject_cast<targetFullPrepareForm *>(app().currentPage());
    QVERIFY(page && page->isVisible());
    QVERIFY(saveScreenshot(page, QStringLiteral("prepare")));

    QTRY_VERIFY(shownScreen<targetFullDeleteForm>());
    // Replaced: hidden at once, then gone.
    QVERIFY(!page || !page->isVisible());
    const QMap<QString, DeleteCandidate> &candidates = app().data().deleteCandidates();
    // Both folders are listed as candidates, in date order.
    QCOMPARE(candidates.keys(), (QStringList{oldest, newer}));
    QVERIFY(candidates[oldest].proposed);
    QVERIFY(!candidates[newer].proposed);
}

void TargetFullRoomTest::cancelStopsTheMeasurement_data()
{
    QTest::addColumn<bool>("doneQueued");
    QTest::newRow("while measuring") << false;
    // As when the measurement ends just before the click.
    QTest::newRow("done event already queued") << true;
}

void TargetFullRoomTest::cancelStopsTheMeasurement()
{
    QFETCH(bool, doneQueued);
    // Enough folders that the measurement is still running at the click.
    for (int i = 0; i < 40; ++i) {
        // The month is 1 + i / 28 and the day is 1 + i % 28, so i = 30 gives 2020-02-03. That
        // makes 40 distinct dates, each folder holding 60 files of 1 KiB.
        const QString name = QStringLiteral("2020-%1-%2-MyBackup-01")
                                 .arg(1 + i / 28, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        QVERIFY(writeFiles(disk.oldBackup(name), 60, 1024, Fill::Data));
    }
    needMoreThanFree(1 * MiB);

    app().backupNow();
    auto *page = qobject_cast<targetFullPrepareForm *>(app().currentPage());
    QVERIFY(page);
    // The posted done event reaches the page only after the click, as a measurement ending just
    // before it would.
    if (doneQueued)
        QCoreApplication::postEvent(page, new PrepareDeleteDoneEvent);
    QVERIFY(clickChild(page, "cancelPushButton"));
    QVERIFY(shownScreen<mainForm>());
    // The thread has ended: the table no longer changes, and a done event it
    // posted before the click leads nowhere.
    const QMap<QString, DeleteCandidate> measured = app().data().deleteCandidates();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Only the set of folders is compared; it must not grow once the page is gone.
    QCOMPARE(app().data().deleteCandidates().keys(), measured.keys());
    QVERIFY(qobject_cast<mainForm *>(app().currentPage()));
}

void TargetFullRoomTest::moreRoomWhenDeletingIsNotEnough_data()
{
    QTest::addColumn<QString>("folder");
    // A 1 MiB backup cannot cover the 5 MiB missing. A folder of another name part is not an old
    // backup at all. Both cases lead to the page asking for more room.
    QTest::newRow("old backups too small") << QStringLiteral("2020-01-01-MyBackup-01");
    QTest::newRow("no old backup") << QStringLiteral("2020-01-01-Holidays-01");
}

void TargetFullRoomTest::moreRoomWhenDeletingIsNotEnough()
{
    QFETCH(QString, folder);
    QVERIFY(writeFile(disk.oldBackup(folder) + QStringLiteral("/a"), 1 * MiB, Fill::Data));
    needMoreThanFree(5 * MiB);

    app().backupNow();
    QTRY_VERIFY(shownScreen<targetFullNewDriveForm>());
    auto *page = shownScreen<targetFullNewDriveForm>();
    // The needed size shown is the 5 MiB missing.
    QCOMPARE(page->sizeNeededTextLabel->text(),
             QStringLiteral("The system needs 5.0 MB to complete the backup."));
    if (QTest::currentDataTag() == QLatin1String("no old backup"))
        QVERIFY(saveScreenshot(page, QStringLiteral("more-room")));

    QVERIFY(clickChild(page, "cancelPushButton"));
    QVERIFY(shownScreen<mainForm>());
}

void TargetFullRoomTest::retryAfterRoomWasMadeByHand()
{
    // A file at the top of the target is no backup folder, so no deletion can free its room and
    // the page asking for more room is shown.
    const QString films = disk.target + QStringLiteral("Holiday films.bin");
    QVERIFY(writeFile(films, 6 * MiB, Fill::Data));
    needMoreThanFree(2 * MiB);
    app().backupNow();
    QTRY_VERIFY(shownScreen<targetFullNewDriveForm>());
    auto *page = shownScreen<targetFullNewDriveForm>();

    // Retry with the room still short asks again.
    QVERIFY(clickChild(page, "retryPushButton"));
    // A retry that still finds too little room builds a new page rather than keeping the old one.
    QTRY_VERIFY(shownScreen<targetFullNewDriveForm>() && shownScreen<targetFullNewDriveForm>() != page);

    QVERIFY(QFile::remove(films));
    // The room of the removed file is waited for, so the retry below finds enough and goes
    // straight to the copy.
    QTRY_VERIFY(app().data().freeSpace() >= app().data().neededSpace());
    QVERIFY(clickChild(shownScreen<targetFullNewDriveForm>(), "retryPushButton"));
    QVERIFY(shownScreen<backupInProgressForm>());
}

TOLVA_UI_TEST_MAIN(TargetFullRoomTest)
#include "tst_targetfullroom.moc"
