// No worker leaves a descriptor open behind it: after a run that finishes,
// one stopped in the middle of a tree and one that meets failures, the
// process has exactly the descriptors it had before.

#include "usbtestbed.h"

#include "threadnames.h"
#include "workertesting.h"

#include "computesourcessizethread.h"
#include "filecopythread.h"
#include "filedeletethread.h"
#include "loopvolumes.h"
#include "preparedeletethread.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>

namespace {

enum class Worker { Sizing, Copy, Measurement, Deletion };
enum class Ending { Finished, Stopped, Failed };

const QString oldName = QStringLiteral("2003-05-01-Test-01");

// Set in a copy of this test that runs one case with a hard descriptor
// limit lowered for good: a process cannot always raise it again.
const char loweredHardLimit[] = "TOLVA_LOWERED_HARD_LIMIT";

// Runs the current case of this test in a process of its own, with
// loweredHardLimit set; whether it passed there, and its output.
bool passesInChild(QByteArray *output)
{
    const QByteArray function = QTest::currentTestFunction();
    const QByteArray tag = QTest::currentDataTag();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(loweredHardLimit), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromUtf8(function + ':' + tag)});
    const bool ended = child.waitForFinished(90000);
    *output = child.readAll();
    // Neither skipped nor left out.
    const QByteArray passed = "PASS   : TestWorkerDescriptors::" + function + '(' + tag + ')';
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && output->contains(passed);
}

// Each descriptor opened, closed or changed between two looks, with what it
// led to.
// The workers open no sockets; umockdev's preload opens and closes
// connections of its own to the test bed, at times of its own, once a
// worker reads a test bed's device (the sizing reads a disk's superblock
// or boot sector). Those are not counted.
QStringList changedDescriptors(const Descriptors &before, const Descriptors &after)
{
    const auto counted = [](const QString &target) { return !target.startsWith(QLatin1String("socket:")); };
    QStringList changes;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value() && counted(it.value()))
            changes << QStringLiteral("left open: %1 -> %2").arg(it.key()).arg(it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) && counted(it.value()))
            changes << QStringLiteral("closed: %1 -> %2").arg(it.key()).arg(it.value());
    }
    return changes;
}

} // namespace

Q_DECLARE_METATYPE(Worker)
Q_DECLARE_METATYPE(Ending)

class TestWorkerDescriptors : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DESCRIPTOR_VOLUME"))};
    LoopVolume exfatVolume{QString::fromUtf8(qgetenv("TOLVA_DESCRIPTOR_EXFAT"))};
    std::unique_ptr<QTemporaryDir> scratch, disk;
    std::unique_ptr<TestMount> mount;
    QStringList locked; // folders made unreadable or unwritable by a case
    QString root;

    // A tree whose first file lies three folders down, in "held".
    void makeTree(const QString &top)
    {
        makeFolder(top + QStringLiteral("/a/b/held"));
        writeFile(top + QStringLiteral("/a/b/held/f1"), 300 * 1024);
        writeFile(top + QStringLiteral("/a/b/held/f2"), 1000);
        writeFile(top + QStringLiteral("/top"), 100);
    }

    // What makeTree's entries take on the disk: what measuring it finds.
    quint64 treeBlocks(const QString &top) const
    {
        const QString held = top + QStringLiteral("/a/b/held");
        return blocksOf({top, top + QStringLiteral("/a"), top + QStringLiteral("/a/b"), held,
                         held + QStringLiteral("/f1"), held + QStringLiteral("/f2"), top + QStringLiteral("/top")});
    }

    void lock(const QString &folder, mode_t mode)
    {
        makeFolder(folder);
        writeFile(folder + QStringLiteral("/inside"), 10);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        locked << folder;
    }

    void runSizing(Ending ending);
    void runCopy(Ending ending);
    void runMeasurement(Ending ending);
    void runDeletion(Ending ending);

private slots:
    void initTestCase()
    {
        app.setBackupFolderName(QStringLiteral("-Test-"));
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        REQUIRE_LOOP_VOLUME(volume);
        usb = std::make_unique<UsbTestbed>();
        QVERIFY(usb->addDisk(volume.device));
        if (exfatVolume.unavailable.isEmpty())
            QVERIFY(usb->addDisk(exfatVolume.device));
        // The testbed has GLib start its worker thread in the background,
        // with a descriptor of its own; it must be there before any look.
        if (!QTest::qWaitFor([] { return threadNames().contains(QStringLiteral("gmain")); }, 5000))
            qWarning("GLib's worker thread did not show: a descriptor it opens later may fail a case");
    }

    void cleanupTestCase() { usb.reset(); }

    void init()
    {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        root = scratch->path();
        // The target on the small external volume: the copy writes nowhere
        // else, and there it can fill it up.
        disk = std::make_unique<QTemporaryDir>(volume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(disk->isValid());
        makeFolder(disk->path() + QStringLiteral("/target"));
        app.setTargetPath(disk->path() + QStringLiteral("/target/"));
        setSourceTable(app, {});
        app.deleteCandidates().clear();
    }

    void cleanup()
    {
        HoldAtFile::disarm();
        Platform::setResourceForkPathFunction(nullptr);
        mount.reset();
        for (const QString &folder : std::as_const(locked))
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        locked.clear();
        disk.reset();
        scratch.reset();
    }

    void noDescriptorLeft_data()
    {
        QTest::addColumn<Worker>("worker");
        QTest::addColumn<Ending>("ending");
        const std::pair<const char *, Worker> workers[] = {
            {"sizing", Worker::Sizing},
            {"copy", Worker::Copy},
            {"measurement", Worker::Measurement},
            {"deletion", Worker::Deletion},
        };
        const std::pair<const char *, Ending> endings[] = {
            {"run", Ending::Finished},
            {"stopped run", Ending::Stopped},
            {"failed run", Ending::Failed},
        };
        for (const auto &[workerName, worker] : workers) {
            for (const auto &[endingName, ending] : endings)
                QTest::addRow("%s, %s", workerName, endingName) << worker << ending;
        }
    }

    void noDescriptorLeft()
    {
        QFETCH(Worker, worker);
        QFETCH(Ending, ending);
        const Descriptors before = openDescriptors();
        switch (worker) {
        case Worker::Sizing:
            runSizing(ending);
            break;
        case Worker::Copy:
            runCopy(ending);
            break;
        case Worker::Measurement:
            runMeasurement(ending);
            break;
        case Worker::Deletion:
            runDeletion(ending);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        const QStringList changes = changedDescriptors(before, openDescriptors());
        QVERIFY2(changes.isEmpty(), qPrintable(changes.join(QStringLiteral("; "))));
    }

    // The copy keeps many files open until their batch is durable: as many
    // as the descriptor limit allows, raised up to the hard limit, and
    // fewer where that is low. No file fails for want of a descriptor. A
    // lowered hard limit is lowered in a copy of this test of its own.
    // Where each file is flushed on its own (FUSE), the folder of a file
    // copied as a source of its own is held until its flush, the end of
    // the run unless the held folders fill the limit first.
    void copyWithinDescriptorLimit_data()
    {
        QTest::addColumn<bool>("hardLimitToo");
        QTest::addColumn<bool>("filesAsSourcesOnFuse");
        QTest::newRow("soft limit low") << false << false;
        QTest::newRow("hard limit low too") << true << false;
        QTest::newRow("hard limit low, files as sources on FUSE") << true << true;
    }

    void copyWithinDescriptorLimit()
    {
        QFETCH(bool, hardLimitToo);
        QFETCH(bool, filesAsSourcesOnFuse);
        if (filesAsSourcesOnFuse) {
            REQUIRE_LOOP_VOLUME(exfatVolume);
            disk = std::make_unique<QTemporaryDir>(exfatVolume.mountPoint + QStringLiteral("/run-XXXXXX"));
            QVERIFY(disk->isValid());
            makeFolder(disk->path() + QStringLiteral("/target"));
            app.setTargetPath(disk->path() + QStringLiteral("/target/"));
        }
        constexpr rlim_t low = 256;
        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (saved.rlim_cur <= low)
            QSKIP("the descriptor limit is low already");
        if (hardLimitToo && !qEnvironmentVariableIsSet(loweredHardLimit)) {
            QByteArray output;
            QVERIFY2(passesInChild(&output), output.constData());
            return;
        }
        struct rlimit lowered{low, hardLimitToo ? low : saved.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        // A lowered hard limit stays until its process ends.
        const auto restore = qScopeGuard([&] {
            if (!hardLimitToo)
                QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        });

        const QString src = root + QStringLiteral("/src");
        const int files = 3 * int(low);
        makeFolder(src);
        QMap<QString, quint64> sources;
        for (int i = 0; i < files; ++i) {
            const QString file = src + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
            writeFile(file, 100);
            sources.insert(file, 100);
        }
        if (!filesAsSourcesOnFuse)
            sources = {{src, quint64(files) * 100}};
        setSourceTable(app, sources);
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString backup = app.targetPath() + app.nextBackupFolderName();
        copy.startFor(&recorder);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 60000);
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        const QString copied = filesAsSourcesOnFuse ? backup : backup + QStringLiteral("/src");
        QCOMPARE(QDir(copied).entryList(QDir::Files | QDir::Hidden).size(), files);
        struct rlimit now;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
        QCOMPARE(now.rlim_cur > low, !hardLimitToo);
    }
};

void TestWorkerDescriptors::runSizing(Ending ending)
{
    const QString src = root + QStringLiteral("/src");
    makeTree(src);
    const QString missing = root + QStringLiteral("/missing");
    if (ending == Ending::Failed)
        lock(src + QStringLiteral("/a/locked"), 0);
    setSourceTable(app, {{src, SourceSize::notComputed}, {missing, SourceSize::notComputed}});

    EventRecorder recorder;
    Observed<ComputeSourcesSizeThread> sizing(app);
    sizing.setReceiver(&recorder);
    if (ending == Ending::Stopped) {
        HoldAtFile::arm(QStringLiteral("/held/"));
        sizing.start();
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        QVERIFY(holdsOpen(src + QStringLiteral("/a/b/held")));
        stopHeldWalk(sizing, [&] { sizing.stop(); });
        QCOMPARE(app.sources().value(src).size, SourceSize::notComputed);
        return;
    }
    sizing.start();
    QTRY_COMPARE(recorder.count(SourceSizeDoneEvent::eventType), 1);
    sizing.wait();
    QCOMPARE(app.sources().value(src).size, quint64(300 * 1024 + 1100));
    QCOMPARE(app.sources().value(missing).size, SourceSize::notComputed);
}

void TestWorkerDescriptors::runCopy(Ending ending)
{
    const QString src = root + QStringLiteral("/src");
    makeTree(src);
    QMap<QString, quint64> sources{{src, 300 * 1024 + 1100}};
    if (ending == Ending::Failed) {
        // More than the volume holds: the copy fails in the middle of a
        // file, with both of its files open.
        const QString large = root + QStringLiteral("/large");
        writeFile(large, qint64(24) << 20);
        const QString unreadable = root + QStringLiteral("/unreadable");
        writeFile(unreadable, 10);
        QCOMPARE(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);
        lock(src + QStringLiteral("/a/locked"), 0);
        sources.insert(large, quint64(24) << 20);
        sources.insert(unreadable, 10);
        sources.insert(root + QStringLiteral("/missing"), 0);
    }
    setSourceTable(app, sources);
    app.copyErrors().clear();

    EventRecorder recorder;
    FileCopyThread copy(app);
    const QString backup = app.targetPath() + app.nextBackupFolderName();
    if (ending == Ending::Stopped) {
        // Closed before the run, the gate holds it at the first block of
        // its first file.
        copy.pause();
        copy.startFor(&recorder);
        QTRY_VERIFY(holdsOpen(src + QStringLiteral("/a/b/held/f1")));
        copy.cancel();
        QVERIFY(!QFileInfo::exists(backup));
        return;
    }
    copy.startFor(&recorder);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 30000);
    copy.wait();
    if (ending == Ending::Finished) {
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(QFileInfo(backup + QStringLiteral("/src/a/b/held/f1")).size(), qint64(300 * 1024));
    } else {
        QVERIFY2(app.copyErrors().value(root + QStringLiteral("/large")).startsWith(QStringLiteral("Could not write file")),
                 qPrintable(app.copyErrors().value(root + QStringLiteral("/large"))));
        QVERIFY(app.copyErrors().contains(root + QStringLiteral("/missing")));
    }
}

void TestWorkerDescriptors::runMeasurement(Ending ending)
{
    const QString old = app.targetPath() + oldName;
    makeTree(old);
    makeTree(app.targetPath() + QStringLiteral("2003-05-02-Test-01"));
    if (ending == Ending::Failed) {
        lock(old + QStringLiteral("/a/locked"), 0);
        lock(old + QStringLiteral("/a/b/unreadable"), 0111);
    }
    setSourceTable(app, {{QStringLiteral("/needed"), ~quint64(0) >> 1}});

    EventRecorder recorder;
    Observed<PrepareDeleteThread> measurement(app);
    if (ending == Ending::Stopped) {
        HoldAtFile::arm(QStringLiteral("/held/"));
        measurement.startFor(&recorder);
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        QVERIFY(holdsOpen(old + QStringLiteral("/a/b/held")));
        stopHeldWalk(measurement, [&] { measurement.stop(); });
        QCoreApplication::processEvents();
        QCOMPARE(recorder.events, EventList());
        return;
    }
    measurement.startFor(&recorder);
    QTRY_COMPARE(recorder.count(PrepareDeleteDoneEvent::eventType), 1);
    measurement.stop();
    QCOMPARE(app.deleteCandidates().size(), 2);
    if (ending == Ending::Finished || permissionsApply(root))
        QCOMPARE(app.deleteCandidates().value(oldName).size, treeBlocks(old));
}

void TestWorkerDescriptors::runDeletion(Ending ending)
{
    const QString old = app.targetPath() + oldName;
    makeTree(old);
    if (ending == Ending::Failed) {
        // What stays: a file in a folder that cannot be written, and a
        // mount inside the old backup.
        if (permissionsApply(root))
            lock(old + QStringLiteral("/a/b/held/stuck"), 0555);
        QString why;
        if (TestMount::possible(&why)) {
            makeFolder(old + QStringLiteral("/a/mnt"));
            mount = std::make_unique<TestMount>(QString(), old + QStringLiteral("/a/mnt"));
            QVERIFY2(mount->failure.isEmpty(), qPrintable(mount->failure));
        }
    }
    app.deleteCandidates() = {{oldName, DeleteCandidate{true, true, 300 * 1024 + 1100}}};

    EventRecorder recorder;
    FileDeleteThread deletion(app);
    if (ending == Ending::Stopped) {
        deletion.pause();
        deletion.startFor(&recorder);
        QTRY_VERIFY(holdsOpen(old + QStringLiteral("/a/b/held")));
        deletion.stop();
        QVERIFY(QFileInfo::exists(old + QStringLiteral("/a/b/held/f1")));
        return;
    }
    deletion.startFor(&recorder);
    QTRY_COMPARE(recorder.count(DeleteDoneEvent::eventType), 1);
    deletion.wait();
    if (ending == Ending::Finished)
        QVERIFY(!QFileInfo::exists(old));
    else
        QVERIFY(!app.deleteErrors().isEmpty());
}

TOLVA_WORKER_TEST_MAIN(TestWorkerDescriptors)
#include "tst_workerdescriptors.moc"
