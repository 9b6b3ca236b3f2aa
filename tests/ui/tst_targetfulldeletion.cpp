// Deleting old backups on a full target: the progress page with its cancel
// question, the page that lists what could not be deleted, and the backup
// that follows into the freed room.

#include "targetfulltesting.h"
#include "uitestmain.h"

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "targetfulldeleteerrorform.h"
#include "targetfulldeleteform.h"
#include "targetfulldeleteinprogressform.h"

#include <QProgressBar>

#include <memory>

#include <sys/stat.h>

// After the deletion the backup runs into the freed room: its copy page, or
// already the page it ends on.
static bool backupWentOn()
{
    return shownScreen<backupInProgressForm>() || shownScreen<completeSuccessForm>()
        || shownScreen<completeWithErrorsForm>();
}

namespace {

constexpr qint64 KiB = 1024;
const QString oldest = QStringLiteral("2020-01-01-MyBackup-01");
const QString newer = QStringLiteral("2020-02-01-MyBackup-01");

} // namespace

class TargetFullDeletionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void failuresAreListedAndTheDeletionRunsAgain();
    void deleteRemovesExactlyTheProposal();
    void cancelThenNoGoesOn();
    void cancelThenYesReturnsToTheProposal();
    void deletionEndsWhileAsking_data();
    void deletionEndsWhileAsking();
    // Last: a finished backup changes how the program quits.
    void backupCompletesIntoTheFreedRoom();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    // The oldest backup of 3000 files of 1 KiB is proposed, the newer one of
    // 512 KiB is not: the sources lack 700 KiB of the room now free.
    void fillTarget(Fill sources = Fill::Data);
    targetFullDeleteInProgressForm *startDeletion();

    FullTarget disk;
};

void TargetFullDeletionTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(disk.volume);
    QVERIFY(disk.start());
}

void TargetFullDeletionTest::init()
{
    QVERIFY(disk.reset());
}

void TargetFullDeletionTest::fillTarget(Fill sources)
{
    QVERIFY(writeFiles(disk.oldBackup(oldest), 3000, KiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(newer) + QStringLiteral("/kept.bin"), 512 * KiB, Fill::Data));
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + 700 * KiB, sources));
}

// From the proposal, by its "Delete and Backup".
targetFullDeleteInProgressForm *TargetFullDeletionTest::startDeletion()
{
    app().backupNow();
    if (!QTest::qWaitFor([] { return shownScreen<targetFullDeleteForm>() != nullptr; }))
        return nullptr;
    targetFullDeleteForm *proposal = shownScreen<targetFullDeleteForm>();
    if (rowTexts(proposal->oldBackupsListView, 0) != QStringList{oldest})
        return nullptr;
    if (!clickChild(proposal, "deletePushButton"))
        return nullptr;
    return qobject_cast<targetFullDeleteInProgressForm *>(app().currentPage());
}

void TargetFullDeletionTest::failuresAreListedAndTheDeletionRunsAgain()
{
    if (!disk.permissionsApply())
        QSKIP("this process removes files past permissions (root with DAC override)");
    const QString photos = disk.oldBackup(oldest) + QStringLiteral("/Photos");
    const QString locked = photos + QStringLiteral("/locked.jpg");
    QVERIFY(writeFile(locked, 100 * KiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(oldest) + QStringLiteral("/notes.txt"), 1024 * KiB, Fill::Data));
    QVERIFY(writeFile(disk.oldBackup(newer) + QStringLiteral("/kept.bin"), 512 * KiB, Fill::Data));
    // A folder of the user's own would be made writable first.
    auto lockedPhotos = std::make_unique<OtherUsersFolder>(photos, 0555);
    if (!lockedPhotos->given)
        QSKIP("only root gives a folder to another user");
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + 700 * KiB, Fill::Data));

    QVERIFY(startDeletion());
    QTRY_VERIFY(shownScreen<targetFullDeleteErrorForm>());
    QPointer<targetFullDeleteErrorForm> errors = shownScreen<targetFullDeleteErrorForm>();
    // Sorted by path; the deletion met them the other way round.
    const QStringList failed{disk.oldBackup(oldest), photos, locked};
    QCOMPARE(rowTexts(errors->deleteErrorFileListView, 0), failed);
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest) + QStringLiteral("/notes.txt")));
    QVERIFY(app().quitCommand()->isEnabled());
    QVERIFY(saveScreenshot(errors, QStringLiteral("delete-errors")));

    {
        BoxAnswers answers;
        answers.push("noPushButton");
        QVERIFY(clickChild(errors, "quitPushButton"));
        QCOMPARE(answers.seen, QStringList{QStringLiteral("Are you sure you want to quit?\nIf you quit "
                                                          "the program now,\nyour data will not be saved.")});
        QCOMPARE(app().currentPage(), errors.data());
    }

    // Still locked: the same failures again, on a new page.
    QVERIFY(clickChild(errors, "deletePushButton"));
    QTRY_VERIFY(errors.isNull() && shownScreen<targetFullDeleteErrorForm>());
    errors = shownScreen<targetFullDeleteErrorForm>();
    QCOMPARE(rowTexts(errors->deleteErrorFileListView, 0), failed);

    lockedPhotos.reset();
    QVERIFY(clickChild(errors, "deletePushButton"));
    QTRY_VERIFY(backupWentOn());
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    QVERIFY(QFileInfo::exists(disk.oldBackup(newer) + QStringLiteral("/kept.bin")));
}

void TargetFullDeletionTest::deleteRemovesExactlyTheProposal()
{
    fillTarget();
    const QStringList files = filesBelow(disk.oldBackup(oldest));
    targetFullDeleteInProgressForm *page = startDeletion();
    QVERIFY(page);
    DeletionEvents events(page);
    QVERIFY(!app().quitCommand()->isEnabled());
    QVERIFY(page->currentFileTextLabel->text().isEmpty());
    QCOMPARE(page->deleteProgressBar->value(), -1);

    QTRY_VERIFY(backupWentOn());
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    QCOMPARE(QFileInfo(disk.oldBackup(newer) + QStringLiteral("/kept.bin")).size(), 512 * KiB);

    // One event per file, rising to 100; the last one names no file.
    QCOMPARE(events.doneEvents, 1);
    QCOMPARE(events.paths.size(), files.size() + 1);
    QVERIFY(events.paths.takeLast().isEmpty());
    events.paths.sort();
    QCOMPARE(events.paths, files);
    QVERIFY(std::is_sorted(events.percents.cbegin(), events.percents.cend()));
    QCOMPARE(events.percents.last(), 100);
}

void TargetFullDeletionTest::cancelThenNoGoesOn()
{
    fillTarget();
    targetFullDeleteInProgressForm *page = startDeletion();
    QVERIFY(page);
    DeletionEvents events(page);

    // Cancel once a few files are shown; the question then holds the
    // deletion.
    BoxAnswers answers;
    bool askedMidway = false;
    answers.pushAction([&](tolvadialog *box) {
        askedMidway = app().currentPage() == page && page->isVisible()
            && QFileInfo::exists(disk.oldBackup(oldest)) && !app().quitCommand()->isEnabled();
        saveScreenshot(page, QStringLiteral("delete-progress"));
        return clickChild(box, "noPushButton");
    });
    events.onProgress = [&](int count) {
        if (count == 3)
            clickChild(page, "cancelDeletePushButton");
    };

    QTRY_VERIFY(backupWentOn());
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.seen, QStringList{QStringLiteral("Are you sure you want to cancel?")});
    QVERIFY(askedMidway);
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    QCOMPARE(events.doneEvents, 1);
}

void TargetFullDeletionTest::cancelThenYesReturnsToTheProposal()
{
    fillTarget();
    targetFullDeleteInProgressForm *page = startDeletion();
    QVERIFY(page);

    BoxAnswers answers;
    bool quitDisabledWhileAsking = false;
    answers.pushAction([&](tolvadialog *box) {
        quitDisabledWhileAsking = !app().quitCommand()->isEnabled();
        // As a done event posted just before the stop took effect: it must
        // be dropped, though it reaches the page before the page goes.
        QCoreApplication::postEvent(page, new DeleteDoneEvent);
        return clickChild(box, "yesPushButton");
    });
    QVERIFY(clickChild(page, "cancelDeletePushButton"));
    QVERIFY(quitDisabledWhileAsking);

    auto *proposal = qobject_cast<targetFullDeleteForm *>(app().currentPage());
    QVERIFY(proposal && proposal->isVisible());
    QVERIFY(app().quitCommand()->isEnabled());
    QCOMPARE(rowTexts(proposal->oldBackupsListView, 0), QStringList{oldest});
    // What was removed stays removed, nothing more goes, nothing follows.
    const QStringList left = filesBelow(disk.oldBackup(oldest));
    QVERIFY(!left.isEmpty());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(filesBelow(disk.oldBackup(oldest)), left);
    QCOMPARE(app().currentPage(), proposal);
}

void TargetFullDeletionTest::deletionEndsWhileAsking_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("nextPage");
    // The room is still short after this deletion, so the backup measures
    // again.
    QTest::newRow("No") << QByteArray("noPushButton") << QByteArray("targetFullPrepareForm");
    QTest::newRow("Yes") << QByteArray("yesPushButton") << QByteArray("targetFullDeleteForm");
}

void TargetFullDeletionTest::deletionEndsWhileAsking()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, nextPage);
    // A selected folder without files: the deletion never waits at the
    // gate, so it ends while the question is open.
    QVERIFY(QDir().mkpath(disk.oldBackup(oldest) + QStringLiteral("/empty/deeper")));
    app().data().deleteCandidates() = {{oldest, DeleteCandidate{true, true, 1000}}};
    QVERIFY(disk.setSources(qint64(app().data().freeSpace()) + 1024 * KiB, Fill::Data));

    app().showDeleteInProgressMode();
    auto *page = qobject_cast<targetFullDeleteInProgressForm *>(app().currentPage());
    QVERIFY(page);
    DeletionEvents events(page);
    BoxAnswers answers;
    bool stayedWhileAsking = false;
    answers.pushAction([&](tolvadialog *box) {
        // The run ends once the disk shows the room it freed, while the
        // question is still open.
        stayedWhileAsking = QTest::qWaitFor([&] { return events.doneEvents != 0; }, 10000)
            && app().currentPage() == page && page->isVisible();
        clickChild(box, answer.constData());
    });
    QVERIFY(clickChild(page, "cancelDeletePushButton"));

    QVERIFY(stayedWhileAsking);
    QCOMPARE(page->deleteProgressBar->value(), 100);
    QCOMPARE(QByteArray(app().currentPage()->metaObject()->className()), nextPage);
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    if (answer == "yesPushButton") {
        // The held-back done event was dropped: nothing follows.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(QByteArray(app().currentPage()->metaObject()->className()), nextPage);
    }
}

void TargetFullDeletionTest::backupCompletesIntoTheFreedRoom()
{
    fillTarget(Fill::Data);
    QVERIFY(startDeletion());
    QTRY_VERIFY(backupWentOn());
    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<completeSuccessForm>(), 60000);
    QVERIFY(!QFileInfo::exists(disk.oldBackup(oldest)));
    QVERIFY(QFileInfo::exists(disk.oldBackup(newer) + QStringLiteral("/kept.bin")));
    const QStringList made = disk.madeToday();
    QCOMPARE(made.size(), 1);
    const QString copy = disk.target + made.first() + QStringLiteral("/Documents/report.bin");
    QFile original(disk.sources + QStringLiteral("/report.bin"));
    QFile copied(copy);
    QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    QVERIFY(original.readAll() == copied.readAll());
}

TOLVA_UI_TEST_MAIN(TargetFullDeletionTest)
#include "tst_targetfulldeletion.moc"
