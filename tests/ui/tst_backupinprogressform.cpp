// The copy progress page on a real copy to the external loop volume: its
// progress, the cancel question with each answer, the window kept live
// while a cancelled copy winds down, the copy ending while the question is
// open, and the page going away while it copies.

#include "backuptesting.h"

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "completewitherrorsform.h"
#include "flushfails.h"
#include "gatedfolder.h"
#include "mainform.h"
#include "screentesting.h"
#include "uitestmain.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <optional>

namespace {

// Large enough that the copy still runs when the test acts on the page.
constexpr qint64 bigFileSize = qint64(160) << 20;

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    // Watches widget alone: every event it filters is one of the widget's.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class BackupInProgressFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheCopyAsItGoes();
    void percentAboveHundredLeavesTheBar();
    void cancelAnsweredNo_data();
    void cancelAnsweredNo();
    void cancelAnsweredYes();
    void stopKeepsTheWindowLive_data();
    void stopKeepsTheWindowLive();
    void copyEndsWhileAsking_data();
    void copyEndsWhileAsking();
    void destroyedWhileCopying();
    void destroyedWhileACancelWindsDown();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    QString bigFile() const { return sourceDir.filePath(QStringLiteral("big.bin")); }
    // Where relative goes in the one backup folder; null while there is none.
    QString inTheBackup(const QString &relative);
    // Where the copy of the big file goes, once the backup folder exists.
    QString copiedBigFile() { return inTheBackup(QStringLiteral("big.bin")); }
    qint64 bigFileWritten();
    backupInProgressForm *startCopy();
    // A source of a few letters, on a target disk whose every flush takes
    // seconds, as the preload of tests/common/flushfails.c makes it.
    void useLettersOnASlowDisk();
    // The copy of the first letter waits for its flush.
    bool letterInAFlush();

    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
    QTemporaryDir sourceDir;
    std::optional<ScopedEnv> slowFlushes;
};

void BackupInProgressFormTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    disk = startOnExternalTarget(app(), volume);
    QVERIFY(disk);
    QVERIFY(sourceDir.isValid());
    QVERIFY(writeFile(bigFile(), bigFileSize, Fill::Data));
}

void BackupInProgressFormTest::init()
{
    removeBackupFolders(app());
    useSources(app(), {bigFile()});
    backToMainPage(app());
}

void BackupInProgressFormTest::cleanup()
{
    backToMainPage(app());
    slowFlushes.reset();
}

QString BackupInProgressFormTest::inTheBackup(const QString &relative)
{
    const QStringList folders = backupFolders(app());
    if (folders.size() != 1)
        return QString();
    return app().data().targetPath() + folders.first() + QLatin1Char('/') + relative;
}

// The bytes of big.bin in the backup so far: under a hidden name of its own
// while it is copied, under its real name once its data is on the disk.
qint64 BackupInProgressFormTest::bigFileWritten()
{
    const QString copied = copiedBigFile();
    if (copied.isNull())
        return 0;
    if (QFileInfo::exists(copied))
        return QFileInfo(copied).size();
    const QDir folder = QFileInfo(copied).dir();
    const QStringList partial = copiesInProgress(folder.path(), QStringLiteral("big.bin"));
    return partial.size() == 1 ? QFileInfo(folder.filePath(partial.first())).size() : 0;
}

backupInProgressForm *BackupInProgressFormTest::startCopy()
{
    app().showCopyInProgressMode();
    return shownScreen<backupInProgressForm>();
}

void BackupInProgressFormTest::useLettersOnASlowDisk()
{
    const QString folder = sourceDir.filePath(QStringLiteral("Letters"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(writeFile(folder + QStringLiteral("/letter-%1.txt").arg(i), fileContents(1000)));
    useSources(app(), {folder});
    // Read at every flush; cleanup() takes it away.
    slowFlushes.emplace("TOLVA_FLUSH_DELAY_MS", "4000");
}

bool BackupInProgressFormTest::letterInAFlush()
{
    const QString letters = inTheBackup(QStringLiteral("Letters"));
    return !letters.isNull() && !copiesInProgress(letters, QStringLiteral("letter-0.txt")).isEmpty();
}

void BackupInProgressFormTest::showsTheCopyAsItGoes()
{
    app().backupNow();
    QPointer<backupInProgressForm> page = shownScreen<backupInProgressForm>();
    QVERIFY(page);
    CopyEventWatcher watcher(page);
    auto *fileLabel = page->findChild<QLabel *>(QStringLiteral("currentFileTextLabel"));
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("copyProgressBar"));
    QVERIFY(fileLabel && bar);

    // Nothing has been delivered yet.
    QVERIFY(fileLabel->text().isEmpty());
    QCOMPARE(bar->value(), -1);
    QVERIFY(bar->text().isEmpty());
    QVERIFY(!app().quitCommand()->isEnabled());

    QTRY_VERIFY(page && bar->value() >= 10);
    QCOMPARE(fileLabel->text(), QStringLiteral("big.bin"));
    QCOMPARE(bar->value(), watcher.lastPercent);
    QCOMPARE(bar->text(), QStringLiteral("%1%").arg(bar->value()));
    QVERIFY(saveScreenshot(page, QStringLiteral("copy-progress")));

    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<completeSuccessForm>(), 60000);
    QVERIFY(app().quitCommand()->isEnabled());
    QCOMPARE(QFileInfo(copiedBigFile()).size(), bigFileSize);
}

void BackupInProgressFormTest::percentAboveHundredLeavesTheBar()
{
    // Sized before the file grew: the copy goes past its total.
    app().data().setSourceSize(bigFile(), 1 << 20);
    QPointer<backupInProgressForm> page = startCopy();
    QVERIFY(page);
    CopyEventWatcher watcher(page);
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("copyProgressBar"));

    QTRY_VERIFY(watcher.highestPercent > 100);
    QVERIFY(page);
    QCOMPARE(bar->value(), 100);
}

void BackupInProgressFormTest::cancelAnsweredNo_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("No") << false;
    QTest::newRow("Escape") << true;
}

void BackupInProgressFormTest::cancelAnsweredNo()
{
    QFETCH(bool, escape);
    QPointer<backupInProgressForm> page = startCopy();
    QVERIFY(page);

    qint64 sizeWhileAsked = -1;
    bool quitWhileAsked = true;
    BoxAnswers answers;
    answers.pushAction([&](tolvadialog *box) {
        sizeWhileAsked = bigFileWritten();
        quitWhileAsked = app().quitCommand()->isEnabled();
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            clickChild(box, "noPushButton");
    });
    QVERIFY(clickChild(page, "cancelBackupPushButton"));

    QCOMPARE(answers.seen, QStringList{QStringLiteral("Are you sure you want to cancel?")});
    QVERIFY(sizeWhileAsked < bigFileSize);
    QVERIFY(!quitWhileAsked);
    QCOMPARE(shownScreen<backupInProgressForm>(), page.data());
    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<completeSuccessForm>(), 60000);
    QCOMPARE(QFileInfo(copiedBigFile()).size(), bigFileSize);
}

void BackupInProgressFormTest::cancelAnsweredYes()
{
    QPointer<backupInProgressForm> page = startCopy();
    QVERIFY(page);
    BoxAnswers answers;
    answers.push("yesPushButton");
    QVERIFY(clickChild(page, "cancelBackupPushButton"));

    QCOMPARE(answers.seen.size(), 1);
    QTRY_VERIFY(shownScreen<mainForm>());
    QVERIFY(app().quitCommand()->isEnabled());
    QCOMPARE(backupFolders(app()), QStringList());

    // The stopped worker's own done event, still queued for the page that
    // has handed over, leads nowhere.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!page);
    QVERIFY(!shownScreen<completeSuccessForm>());
    QVERIFY(!shownScreen<completeWithErrorsForm>());
    QVERIFY(shownScreen<mainForm>());
}

void BackupInProgressFormTest::stopKeepsTheWindowLive_data()
{
    QTest::addColumn<bool>("heldInAFlush"); // else in the listing of a folder
    QTest::newRow("flush in progress") << true;
    QTest::newRow("listing in progress") << false;
}

// After Yes the copy still ends what it is in (a flush of the slow disk,
// the listing of a slow folder) and the backup folder still goes: the page
// stays meanwhile, its window live and its buttons doing nothing, and the
// main page comes once the folder is gone.
void BackupInProgressFormTest::stopKeepsTheWindowLive()
{
    QFETCH(bool, heldInAFlush);
    std::unique_ptr<GatedFolder> gated;
    if (heldInAFlush) {
        REQUIRE_FLUSHFAILS();
        useLettersOnASlowDisk();
        if (QTest::currentTestFailed())
            return;
    } else {
        gated = std::make_unique<GatedFolder>(4096);
        REQUIRE_GATED_FOLDER(*gated);
        gated->open();
        useSources(app(), {gated->path()});
        gated->close();
    }
    QPointer<backupInProgressForm> page = startCopy();
    QVERIFY(page);
    const auto held = [&] {
        if (heldInAFlush)
            return letterInAFlush();
        // The folder whose listing waits.
        const QString gatedCopy = inTheBackup(QStringLiteral("gated"));
        return !gatedCopy.isNull() && QFileInfo(gatedCopy).isDir();
    };
    QVERIFY(waitWithoutEvents(held));

    // From the Yes on: rounds of the event loop and paints while the page
    // still shows, and what the target held when the main page came.
    int rounds = 0;
    std::optional<QStringList> foldersWhenMainCame;
    std::unique_ptr<PaintCounter> painted;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (page && shownScreen<backupInProgressForm>() == page) {
            ++rounds;
            page->update();
        }
        if (shownScreen<mainForm>() && !foldersWhenMainCame)
            foldersWhenMainCame = backupFolders(app());
    });
    BoxAnswers answers;
    answers.pushAction([&](tolvadialog *box) {
        painted = std::make_unique<PaintCounter>(page);
        tick.start();
        clickChild(box, "yesPushButton");
    });
    QVERIFY(clickChild(page, "cancelBackupPushButton"));
    QCOMPARE(answers.seen.size(), 1);

    QTRY_VERIFY(rounds >= 5 && painted && painted->paints >= 1);
    QVERIFY(page && shownScreen<backupInProgressForm>() == page);
    QCOMPARE(backupFolders(app()).size(), 1);
    // Cancel asks nothing now, and Quit stays off.
    BoxAnswers noMoreQuestions;
    noMoreQuestions.push("noPushButton");
    QVERIFY(clickChild(page, "cancelBackupPushButton"));
    QVERIFY(noMoreQuestions.seen.isEmpty());
    QVERIFY(!app().quitCommand()->isEnabled());
    QVERIFY(!shownScreen<mainForm>());

    if (gated)
        gated->open();
    QTRY_VERIFY_WITH_TIMEOUT(foldersWhenMainCame.has_value(), 20000);
    QCOMPARE(*foldersWhenMainCame, QStringList());
    QVERIFY(app().quitCommand()->isEnabled());
    QVERIFY(noMoreQuestions.seen.isEmpty());
}

void BackupInProgressFormTest::copyEndsWhileAsking_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("backupKept");
    QTest::newRow("No") << QByteArray("noPushButton") << true;
    QTest::newRow("Yes") << QByteArray("yesPushButton") << false;
}

void BackupInProgressFormTest::copyEndsWhileAsking()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, backupKept);
    const QByteArray contents = fileContents(100000);
    const QString small = sourceDir.filePath(QStringLiteral("small.txt"));
    QVERIFY(writeFile(small, contents));
    useSources(app(), {small});

    QPointer<backupInProgressForm> page = startCopy();
    QVERIFY(page);
    CopyEventWatcher watcher(page);
    const auto copied = [&] {
        const QString copy = inTheBackup(QStringLiteral("small.txt"));
        return !copy.isNull() && QFileInfo(copy).size() == contents.size();
    };
    // The worker has nothing left to pause at; its done event comes while
    // the question is open.
    QVERIFY(waitWithoutEvents(copied));
    QCOMPARE(watcher.doneEvents, 0);

    bool doneWhileAsked = false;
    bool pageStayedWhileAsked = false;
    BoxAnswers answers;
    answers.pushAction([&](tolvadialog *box) {
        doneWhileAsked = QTest::qWaitFor([&] { return watcher.doneEvents > 0; }, 10000);
        pageStayedWhileAsked = page && shownScreen<backupInProgressForm>() == page;
        clickChild(box, answer.constData());
    });
    QVERIFY(clickChild(page, "cancelBackupPushButton"));
    QVERIFY(doneWhileAsked);
    QVERIFY(pageStayedWhileAsked);

    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (backupKept) {
        QVERIFY(shownScreen<completeSuccessForm>());
        QVERIFY(copied());
    } else {
        QTRY_VERIFY(shownScreen<mainForm>());
        QVERIFY(!shownScreen<completeSuccessForm>());
        QCOMPARE(backupFolders(app()), QStringList());
    }
}

void BackupInProgressFormTest::destroyedWhileCopying()
{
    // As at the end of the program, which deletes the page it shows.
    auto *page = new backupInProgressForm;
    QVERIFY(waitWithoutEvents([this] { return bigFileWritten() > 0; }));
    QVERIFY(bigFileWritten() < bigFileSize);
    delete page;
    QCOMPARE(backupFolders(app()), QStringList());
    // Whatever the worker had posted went with the page.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(backupFolders(app()), QStringList());
}

void BackupInProgressFormTest::destroyedWhileACancelWindsDown()
{
    REQUIRE_FLUSHFAILS();
    useLettersOnASlowDisk();
    if (QTest::currentTestFailed())
        return;
    // As at the end of the program, which deletes the page it shows.
    auto *page = new backupInProgressForm;
    page->show();
    QVERIFY(waitWithoutEvents([this] { return letterInAFlush(); }));
    BoxAnswers answers;
    answers.push("yesPushButton");
    QVERIFY(clickChild(page, "cancelBackupPushButton"));
    QCOMPARE(answers.seen.size(), 1);
    // The flush still holds the copy: the folder has not gone yet.
    QCOMPARE(backupFolders(app()).size(), 1);
    delete page;
    QCOMPARE(backupFolders(app()), QStringList());
}

TOLVA_UI_TEST_MAIN(BackupInProgressFormTest)
#include "tst_backupinprogressform.moc"
