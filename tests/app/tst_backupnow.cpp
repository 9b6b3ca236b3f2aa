// backupNow(): its three refusals in order, the preparing box while the
// sources are still being sized (and only then), and the space decision.

#include "externaldisk.h" // first: GLib's names clash with Qt's keywords

#include "backupinprogressform.h"
#include "completesuccessform.h"
#include "customizeform.h"
#include "gatedfolder.h"
#include "loopvolumes.h"
#include "mainform.h"
#include "screentesting.h"
#include "targetfullprepareform.h"
#include "testfiles.h"
#include "threadnames.h"
#include "uitestmain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <memory>
#include <thread>

namespace {

const QString noSource = QStringLiteral("Please select at least one file you want to backup !");
const QString notAccessible = QStringLiteral("The target folder is not accessible!");
const QString noName = QStringLiteral("Please select the name of the backup folder !");

enum class Target { OnDisk, Missing, InternalDisk, Unplugged };

// Qt names each thread it starts after its QThread's class, which Linux
// keeps to 15 bytes.
bool threadRuns(const char *className)
{
    return threadNames().contains(QString::fromLatin1(QByteArray(className).left(15)));
}

} // namespace

Q_DECLARE_METATYPE(Target)

class BackupNowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void preparingBoxWaitsForTheSizing();
    void preparingBoxCancel_data();
    void preparingBoxCancel();
    void noBoxForADoneEventThatWentElsewhere();
    void sizingEndingAroundTheRequest();
    void spaceDecision_data();
    void spaceDecision();
    void replacedPageDecidesNothing();
    void sparseSourceStartsAtOnce();
    void diskPluggedInAfterTheSizing();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    // The copy page's run reads the gated folder; it ends when the page
    // goes, so that the folder can be unmounted.
    void endCopyReadingGatedFolder()
    {
        app().showNormalMode();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void showMode(void (BackupApplication::*mode)())
    {
        (app().*mode)();
        QVERIFY(QTest::qWaitForWindowActive(app().currentPage()));
    }

    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    std::unique_ptr<ExternalDisk> disk;
    QTemporaryDir sourceFolder;
    QString source;
};

void BackupNowTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    disk = std::make_unique<ExternalDisk>(volume.device);
    QVERIFY(app().init());
    source = sourceFolder.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(source));
    QFile file(source + QLatin1String("/letter.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Dear disk,\n");
}

void BackupNowTest::init()
{
    if (!disk->plugged()) {
        disk.reset(); // one testbed at a time
        disk = std::make_unique<ExternalDisk>(volume.device);
    }
    setSources({source});
    app().data().setTargetPath(volume.mountPoint);
    app().data().setBackupFolderName(QStringLiteral("-MyBackup-"));
    app().sourcesSizeThread().wait();
    showMode(&BackupApplication::showNormalMode);
}

void BackupNowTest::cleanup()
{
    app().showNormalMode();
    QTest::qWait(0);
}

void BackupNowTest::refusals_data()
{
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("namePart");
    QTest::addColumn<QString>("message");

    const QString name = QStringLiteral("-MyBackup-");
    QTest::newRow("no source") << false << Target::OnDisk << name << noSource;
    QTest::newRow("no source, no target, no name") << false << Target::Missing << QString() << noSource;
    QTest::newRow("target folder missing") << true << Target::Missing << name << notAccessible;
    QTest::newRow("target on the internal disk") << true << Target::InternalDisk << name << notAccessible;
    QTest::newRow("disk unplugged, mount folder left")
        << true << Target::Unplugged << name << notAccessible;
    QTest::newRow("no target, no name") << true << Target::Missing << QString() << notAccessible;
    QTest::newRow("name part empty") << true << Target::OnDisk << QString() << noName;
    QTest::newRow("name part null") << true << Target::OnDisk << QString() << noName;
}

void BackupNowTest::refusals()
{
    QFETCH(bool, withSource);
    QFETCH(Target, target);
    QFETCH(QString, namePart);
    QFETCH(QString, message);

    if (!withSource)
        setSources({});
    switch (target) {
    case Target::OnDisk:
        break;
    case Target::Missing:
        app().data().setTargetPath(volume.mountPoint + QLatin1String("/gone"));
        break;
    case Target::InternalDisk:
        app().data().setTargetPath(sourceFolder.path());
        break;
    case Target::Unplugged:
        disk->unplug();
        break;
    }
    app().data().setBackupFolderName(QTest::currentDataTag() == QByteArray("name part null") ? QString()
                                                                                        : namePart);

    QWidget *page = app().currentPage();
    BoxAnswers answers;
    answers.push("okPushButton");
    QVERIFY(clickChild(page, "backupNowPushButton") || (app().backupNow(), true));
    QTRY_VERIFY(answers.allAnswered());
    // One message, the first that applies; the page stays.
    QCOMPARE(answers.seen, QStringList{message});
    QCoreApplication::sendPostedEvents();
    QCOMPARE(app().currentPage(), page);
    QVERIFY(page->isVisible());
}

void BackupNowTest::preparingBoxWaitsForTheSizing()
{
    GatedFolder gated(4096);
    REQUIRE_GATED_FOLDER(gated);
    setSources({gated.path()});

    BoxAnswers answers;
    answers.pushAction([&](tolvadialog *) { gated.open(); }, "preparingForm");
    app().backupNow();

    QCOMPARE(answers.seen, QStringList{QStringLiteral("preparingForm")});
    QCOMPARE(app().data().sources().value(gated.path()).size, quint64(4096));
    QVERIFY(shownScreen<backupInProgressForm>());
    endCopyReadingGatedFolder();
}

void BackupNowTest::preparingBoxCancel_data()
{
    using Mode = void (BackupApplication::*)();
    QTest::addColumn<Mode>("from");
    QTest::newRow("main page") << Mode(&BackupApplication::showNormalMode);
    QTest::newRow("customize page") << Mode(&BackupApplication::showCustomizeMode);
}

void BackupNowTest::preparingBoxCancel()
{
    using Mode = void (BackupApplication::*)();
    QFETCH(Mode, from);
    GatedFolder gated;
    REQUIRE_GATED_FOLDER(gated);
    setSources({gated.path()});
    showMode(from);
    QWidget *before = app().currentPage();

    BoxAnswers answers;
    answers.pushAction([](tolvadialog *box) {
        // A message box instead would end the test with its text.
        if (!clickChild(box, "cancelPushButton"))
            clickChild(box, "okPushButton");
    });
    app().backupNow();

    QCOMPARE(answers.seen, QStringList{QStringLiteral("preparingForm")});
    QVERIFY(shownScreen<mainForm>());
    QVERIFY(app().currentPage() != before);
    // The sizing goes on for the main page; its end reaches no box.
    gated.open();
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(5000)));
    // The done event was posted before the thread ended.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!shownBox());
}

void BackupNowTest::noBoxForADoneEventThatWentElsewhere()
{
    // The sizing has ended and its done event waits in the main page's
    // queue: the box would wait for it forever, so it is not shown.
    GatedFolder gated;
    REQUIRE_GATED_FOLDER(gated);
    setSources({gated.path()});
    gated.open();
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(5000)));

    BoxAnswers answers;
    answers.push("cancelPushButton");
    app().backupNow();
    QVERIFY(answers.seen.isEmpty());
    QVERIFY(shownScreen<backupInProgressForm>());
}

void BackupNowTest::sizingEndingAroundTheRequest()
{
    // The gate opens from another thread at a moment of its own while the
    // request changes the receiver: whichever comes first, the backup goes
    // on, and a box never waits for nothing.
    for (int round = 0; round < 40; ++round) {
        GatedFolder gated(512);
        REQUIRE_GATED_FOLDER(gated);
        setSources({gated.path()});
        showMode(&BackupApplication::showNormalMode);

        bool stuck = false;
        BoxAnswers watchdog;
        watchdog.pushAction([&](tolvadialog *box) {
            QPointer<tolvadialog> waiting(box);
            const bool closed =
                QTest::qWaitFor([&] { return !waiting || !waiting->isVisible(); }, 3000);
            if (!closed) {
                stuck = true;
                clickChild(waiting, "cancelPushButton");
            }
        });
        const int delayMicroseconds = int(QRandomGenerator::global()->bounded(3000));
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
            gated.open();
        });
        app().backupNow();
        opener.join();
        QVERIFY2(!stuck, qPrintable(QStringLiteral("round %1: the box waited in vain").arg(round)));
        QVERIFY(shownScreen<backupInProgressForm>());
        endCopyReadingGatedFolder();
    }
}

void BackupNowTest::spaceDecision_data()
{
    QTest::addColumn<qint64>("overFree"); // needed minus free; none: sources missing
    QTest::addColumn<bool>("copies");
    QTest::newRow("needed equals free") << qint64(0) << true;
    QTest::newRow("one byte short") << qint64(1) << false;
    QTest::newRow("plenty of room") << qint64(-1000) << true;
    QTest::newRow("every source missing") << std::numeric_limits<qint64>::min() << true;
}

void BackupNowTest::spaceDecision()
{
    QFETCH(qint64, overFree);
    QFETCH(bool, copies);
    if (overFree == std::numeric_limits<qint64>::min()) {
        // Never sized: each lowers the sum by one, below zero.
        setSources({sourceFolder.filePath(QStringLiteral("gone-1")),
                    sourceFolder.filePath(QStringLiteral("gone-2"))});
        QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(5000)));
        QCOMPARE(qint64(app().data().neededSpace()), qint64(-2));
    } else {
        // Needed is what the source takes and what the backup folder
        // that holds it takes.
        app().data().setSourceSize(source, 0);
        const qint64 backupFolder = qint64(app().data().neededSpace());
        app().data().setSourceSize(source, quint64(qint64(app().data().freeSpace()) + overFree - backupFolder));
    }

    app().backupNow();
    if (copies) {
        QVERIFY(shownScreen<backupInProgressForm>());
    } else {
        QVERIFY(shownScreen<targetFullPrepareForm>());
        // The measurement stops as the user would stop it.
        QVERIFY(clickChild(app().currentPage(), "cancelPushButton"));
    }
}

void BackupNowTest::replacedPageDecidesNothing()
{
    // A measuring page replaced from elsewhere waits for its deletion while
    // its worker ends: that end must not choose a page over the new one.
    app().data().setSourceSize(source, app().data().freeSpace() + 1);
    app().backupNow();
    QPointer<QWidget> measuring = shownScreen<targetFullPrepareForm>();
    QVERIFY(measuring);
    // Without handling events: the measurement of a nearly empty disk ends
    // and its done event waits for the page.
    QVERIFY(waitWithoutEvents([] { return !threadRuns("PrepareDeleteThread"); }));
    app().showNormalMode();
    QWidget *main = app().currentPage();
    QTRY_VERIFY(!measuring);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(app().currentPage(), main);
    QVERIFY(shownScreen<mainForm>());
}

// A source holding a 3 GiB sparse file with a few KiB of data, onto a disk
// of a few MiB: the backup starts at once, the old backup beside it stays,
// and the copy keeps the holes.
void BackupNowTest::sparseSourceStartsAtOnce()
{
    const QString old = volume.mountPoint + QStringLiteral("/2001-01-01-MyBackup-01");
    QVERIFY(QDir().mkpath(old));
    QVERIFY(writeFile(old + QStringLiteral("/kept"), 100000, Fill::Data));
    const QString images = sourceFolder.filePath(QStringLiteral("Images"));
    QVERIFY(QDir().mkpath(images));
    QVERIFY(writeSparseFile(images + QStringLiteral("/disk.img"), qint64(3) << 30, qint64(2) << 30, 12000));
    setSources({images});
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(30000)));

    const QStringList before = backupFolders(volume.mountPoint);
    app().backupNow();
    QVERIFY(shownScreen<backupInProgressForm>());
    QTRY_VERIFY_WITH_TIMEOUT(shownScreen<completeSuccessForm>(), 60000);
    QVERIFY(QFileInfo::exists(old + QStringLiteral("/kept")));
    QStringList made = backupFolders(volume.mountPoint);
    for (const QString &backup : before)
        made.removeAll(backup);
    QCOMPARE(made.size(), 1);
    const QString backup = volume.mountPoint + QLatin1Char('/') + made.first();
    const QString copied = backup + QStringLiteral("/Images/disk.img");
    QCOMPARE(QFileInfo(copied).size(), qint64(3) << 30);
    QVERIFY(blocksOf({copied}) < (quint64(1) << 20));
    QVERIFY(QDir(backup).removeRecursively() && QDir(old).removeRecursively());
}

// The sources were sized while no disk was at the target, then an exFAT
// disk is plugged in there. exFAT writes the holes of a sparse file, which
// the sizes made for no disk left out: the sources are sized again for the
// disk now there, and the source is too large for it.
void BackupNowTest::diskPluggedInAfterTheSizing()
{
    const QString point = sourceFolder.filePath(QStringLiteral("plugged-in"));
    const QString images = sourceFolder.filePath(QStringLiteral("Sparse"));
    QVERIFY(QDir().mkpath(images));
    QVERIFY(writeSparseFile(images + QStringLiteral("/disk.img"), qint64(12) << 20, qint64(4) << 20, 12000));
    app().data().setTargetPath(point);
    setSources({images});
    QVERIFY(app().sourcesSizeThread().wait(QDeadlineTimer(30000)));
    QVERIFY(app().data().neededSpace() < (quint64(1) << 20));

    const PluggedLoopVolume exfat(point, 8, QStringLiteral("exfat"));
    REQUIRE_LOOP_VOLUME(exfat.volume);
    disk.reset(); // one testbed at a time
    disk = std::make_unique<ExternalDisk>(exfat.volume.device);
    app().backupNow();
    const bool tooLarge = shownScreen<targetFullPrepareForm>() != nullptr;
    // The measurement stops as the user would stop it, before the disk goes.
    if (tooLarge)
        QVERIFY(clickChild(app().currentPage(), "cancelPushButton"));
    app().showNormalMode();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    disk.reset();
    disk = std::make_unique<ExternalDisk>(volume.device);
    QVERIFY2(tooLarge, "the backup was let start on sizes made for no disk");
    QVERIFY(app().data().neededSpace() > (quint64(12) << 20));
}

TOLVA_UI_TEST_MAIN(BackupNowTest)
#include "tst_backupnow.moc"
