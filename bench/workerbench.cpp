// Times the copy engine, the sizing walk, the old-backup measurement and the
// deletion against rsync, cp, du and rm on the same trees, headless.
//
//   tolva_bench [scratch parent folder] [small|large|sparse|choosers|usb|cancel]
//
// On the small tree the copy also runs through the copy progress page,
// offscreen, beside the engine alone, with the longest time the GUI thread
// went without handling events meanwhile; and the page's copy is cancelled
// on a disk whose every flush takes a second longer (the flush delay of
// tests/common/flushfails.c), with the longest such time from the Yes to
// the main page.
//
// The second argument runs the pairs on one tree only (or only the sparse
// file, the choosers, the USB disks, or the cancel runs).
// The trees go into a temporary folder below the given folder (default: the
// system's temporary folder), which needs about 4 GiB free. As root the page
// cache is dropped before every timed run, so that each starts cold, and the
// copies run a second time onto a loop-mounted ext4 volume with its journal.
//
// The copy writes only onto external disks: the program starts itself again
// under umockdev-wrapper, and a testbed puts the disks it writes to on a
// fake USB bus. The peer tools, and the engine's sizing, measurement and
// deletion, run without the wrapper's preload, as a user's program does:
// the bench starts itself once more for each of those walks.
//
// The target chooser opens on a folder of 20 000 entries beside the source
// chooser on the same folder, each until its view holds the entries.
//
// As root, the small tree is copied once more onto modelled USB disks
// (tests/common/usbdiskfs.c: a hard disk, 10 ms a flush and 40 MB/s, and a
// stick, 25 ms and 15 MB/s), each tool onto a fresh one, and the disks
// count the device flushes each tool made.

#include "usbtestbed.h"

#include "alertform.h"
#include "backupapplication.h"
#include "backupinprogressform.h"
#include "choosers.h"
#include "computesourcessizethread.h"
#include "events.h"
#include "filedialogtesting.h"
#include "filecopythread.h"
#include "filedeletethread.h"
#include "mainform.h"
#include "modelledusbdisk.h"
#include "platform/volumes.h"
#include "preparedeletethread.h"
#include "startup.h"
#include "tolvastyle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int smallFiles = 20000;
constexpr int largeFiles = 4;
constexpr qint64 largeFileSize = qint64(256) << 20;

// Ends a local event loop when the worker's done event arrives, as a page's
// event() would, and counts what came before.
class Receiver : public QObject
{
public:
    explicit Receiver(QEvent::Type done) : done(done) {}
    int run(const std::function<void()> &start)
    {
        events = 0;
        start();
        loop.exec();
        return events;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() <= QEvent::User || e->type() > QEvent::User + 12)
            return QObject::event(e);
        ++events;
        if (e->type() == done)
            loop.quit();
        return true;
    }

private:
    QEvent::Type done;
    QEventLoop loop;
    int events = 0;
};

bool coldCaches = false;

void dropCaches()
{
    if (qEnvironmentVariableIsSet("TOLVA_BENCH_WARM")) {
        ::sync();
        return;
    }
    ::sync();
    const int descriptor = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    coldCaches = descriptor >= 0 && ::write(descriptor, "3\n", 2) == 2;
    if (descriptor >= 0)
        ::close(descriptor);
}

double timed(const std::function<void()> &work)
{
    dropCaches();
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The peers run as a user would run them: without umockdev's preload.
QProcessEnvironment plainEnvironment()
{
    return ModelledUsbDisk::environmentWithoutPreload();
}

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(plainEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (output) {
        process.start(program, arguments);
        const bool ran = process.waitForFinished(-1) && process.exitCode() == 0;
        *output = process.readAllStandardOutput().trimmed();
        return ran;
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

void removeTree(const QString &path)
{
    runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
}

void writeRandomFile(const QString &path, qint64 size, std::mt19937_64 &random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        auto *words = reinterpret_cast<quint64 *>(chunk.data());
        for (size_t i = 0; i < size_t(chunk.size()) / sizeof(quint64); ++i)
            words[i] = random();
        const qint64 part = qMin<qint64>(left, chunk.size());
        file.write(chunk.constData(), part);
        left -= part;
    }
}

// 20 folders of 10 folders of 100 files of 1 to 16 KiB.
qint64 buildSmallTree(const QString &root)
{
    std::mt19937_64 random(1);
    std::uniform_int_distribution<qint64> sizes(1024, 16384);
    qint64 total = 0;
    for (int i = 0; i < smallFiles; ++i) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i / 1000, 2, 10, QLatin1Char('0')).arg(i / 100 % 10);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const qint64 size = sizes(random);
        writeRandomFile(folder + QStringLiteral("/f%1.dat").arg(i % 100), size, random);
        total += size;
    }
    return total;
}

qint64 buildLargeTree(const QString &root)
{
    std::mt19937_64 random(2);
    QDir().mkpath(root);
    for (int i = 0; i < largeFiles; ++i)
        writeRandomFile(root + QStringLiteral("/large%1.bin").arg(i), largeFileSize, random);
    return largeFiles * largeFileSize;
}

void report(const char *what, const char *peer, double engine, double other)
{
    std::printf("%-28s engine %8.2f s   %-18s %8.2f s   ratio %5.2f\n", what, engine, peer, other,
                engine / other);
    std::fflush(stdout);
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void setSources(BackupApplication &app, const QString &path, quint64 size)
{
    for (const QString &old : app.data().sources().keys())
        app.removeSource(old);
    app.sourcesSizeThread().wait();
    app.data().setSourceSize(path, size);
}

// A fresh ext4 image with its journal, loop-mounted at dir; its loop device's
// name, or an empty one with the reason in *why.
QByteArray mountJournaled(const QString &dir, QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("mounting a loop image needs root");
        return {};
    }
    const QString image = dir + QStringLiteral(".img");
    QByteArray device;
    QDir().mkpath(dir);
    if (!runTool(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("3G"), image})
        || !runTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image})
        || !runTool(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device)) {
        *why = QStringLiteral("cannot make a loop device");
        return {};
    }
    if (!runTool(QStringLiteral("mount"), {QString::fromLocal8Bit(device), dir})) {
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), QString::fromLocal8Bit(device)});
        *why = QStringLiteral("mount failed");
        return {};
    }
    return device;
}

void unmountJournaled(const QString &dir, const QByteArray &device)
{
    runTool(QStringLiteral("umount"), {dir});
    runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), QString::fromLocal8Bit(device)});
}

qint64 allocatedBlocks(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) : -1;
}

double engineCopy(BackupApplication &app)
{
    return timed([&] {
        Receiver receiver(BackupThreadCopyDoneEvent::eventType);
        FileCopyThread copy(app.data());
        receiver.run([&] { copy.startFor(&receiver); });
        copy.wait();
    });
}

void freshFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

struct PageCopy
{
    double seconds = 0;
    double longestStallMs = 0;
};

// The longest time the GUI thread went without handling events: a precise
// 1 ms timer notes every round of event handling, and onTick runs at each.
class StallMeter
{
public:
    explicit StallMeter(std::function<void()> onTick)
    {
        clock.start();
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this, onTick = std::move(onTick)] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick >= 0)
                longest = std::max(longest, double(now - lastTick) / 1e6);
            lastTick = now;
            onTick();
        });
        tick.start();
    }

    // Counts from now on only.
    void restart()
    {
        lastTick = clock.nsecsElapsed();
        longest = 0;
    }

    double longestMs() const { return longest; }
    double secondsSinceStart() const { return double(clock.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer clock;
    QTimer tick;
    qint64 lastTick = -1; // the first round only starts the count
    double longest = 0;
};

// The copy as the program runs it: the progress page starts it, its events
// come through the event loop, and the run ends when the page has handed
// over to a completion page.
PageCopy pageCopy(BackupApplication &app)
{
    PageCopy result;
    dropCaches();
    QEventLoop loop;
    std::unique_ptr<StallMeter> meter;
    meter = std::make_unique<StallMeter>([&] {
        if (!qobject_cast<backupInProgressForm *>(app.currentPage())) {
            result.seconds = meter->secondsSinceStart();
            result.longestStallMs = meter->longestMs();
            loop.quit();
        }
    });
    app.showCopyInProgressMode();
    loop.exec();
    return result;
}

// The page-driven copy against the engine alone, each into an empty target,
// in the order engine, page, page, engine: a drift of the machine's speed
// during the four runs weighs on both sides alike.
void reportPageCopy(BackupApplication &app, const QString &source, quint64 bytes,
                    const QString &target)
{
    app.data().setTargetPath(target);
    setSources(app, source, bytes);
    double engine = 0;
    PageCopy page;
    const auto runEngine = [&] {
        freshFolder(target);
        engine += engineCopy(app) / 2;
    };
    const auto runPage = [&] {
        freshFolder(target);
        const PageCopy run = pageCopy(app);
        if (!app.data().copyErrors().isEmpty())
            std::fprintf(stderr, "the page's copy reported %d errors\n", int(app.data().copyErrors().size()));
        page.seconds += run.seconds / 2;
        page.longestStallMs = std::max(page.longestStallMs, run.longestStallMs);
    };
    runEngine();
    runPage();
    runPage();
    runEngine();
    freshFolder(target);
    std::printf("%-28s page   %8.2f s   engine %8.2f s   ratio %5.2f\n", "copy small through the page",
                page.seconds, engine, page.seconds / engine);
    std::printf("copy small through the page: longest GUI stall %6.1f ms\n", page.longestStallMs);
    std::fflush(stdout);
}

// The flush delay of the cancel runs, and how long the copy runs before
// the user presses Cancel: long enough that the page's copy waits for a
// flush when the answer comes.
constexpr int cancelFlushDelayMs = 1000;
constexpr int cancelAfterMs = 1500;
constexpr int cancelRuns = 5;

struct PageCancel
{
    double longestStallMs = 0;
    double yesToMainMs = 0;
};

// A copy through the page that the user cancels: Cancel, then Yes in the
// question, timed from the Yes to the main page.
PageCancel pageCancel(BackupApplication &app)
{
    PageCancel result;
    QEventLoop loop;
    double yesAt = -1;
    std::unique_ptr<StallMeter> meter;
    meter = std::make_unique<StallMeter>([&] {
        if (yesAt < 0) {
            auto *box = qobject_cast<alertForm *>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                meter->restart();
                yesAt = meter->secondsSinceStart();
                QTest::mouseClick(box->yesPushButton, Qt::LeftButton);
            }
        } else if (qobject_cast<mainForm *>(app.currentPage())) {
            result.longestStallMs = meter->longestMs();
            result.yesToMainMs = (meter->secondsSinceStart() - yesAt) * 1000;
            loop.quit();
        }
    });
    app.showCopyInProgressMode();
    auto *page = qobject_cast<backupInProgressForm *>(app.currentPage());
    // From a timer of its own: the question's loop runs inside this click.
    QTimer::singleShot(cancelAfterMs, page, [page] {
        QTest::mouseClick(page->cancelBackupPushButton, Qt::LeftButton);
    });
    loop.exec();
    return result;
}

// tolva_bench --cancel <source> <bytes> <target>, with the flush delay of
// tests/common/flushfails.c preloaded: prints the longest stall and the
// longest time from Yes to the main page over the runs.
int runCancel(BackupApplication &app, const QStringList &arguments)
{
    QApplication::setStyle(new tolvastyle);
    installScreens(app);
    app.data().setBackupFolderName(QStringLiteral("-Bench-"));
    const QString target = arguments.value(2);
    app.data().setTargetPath(target);
    setSources(app, arguments.value(0), arguments.value(1).toULongLong());
    app.showNormalMode();
    PageCancel longest;
    for (int run = 0; run < cancelRuns; ++run) {
        freshFolder(target);
        const PageCancel cancel = pageCancel(app);
        if (!QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            std::fprintf(stderr, "the cancel left the backup folder\n");
        longest.longestStallMs = std::max(longest.longestStallMs, cancel.longestStallMs);
        longest.yesToMainMs = std::max(longest.yesToMainMs, cancel.yesToMainMs);
    }
    freshFolder(target);
    std::printf("%.1f %.1f\n", longest.longestStallMs, longest.yesToMainMs);
    return 0;
}

// The cancel runs in a process of its own that has the flush delay
// preloaded, under this process's testbed.
void reportPageCancel(const QString &source, quint64 bytes, const QString &target)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preload + QLatin1Char(':') + QLatin1String(TOLVA_FLUSHFAILS));
    environment.insert(QStringLiteral("TOLVA_FLUSH_DELAY_MS"), QString::number(cancelFlushDelayMs));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--cancel"), source, QString::number(bytes), target});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "the cancel runs failed\n");
        return;
    }
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    std::printf("%-28s longest GUI stall %6.1f ms   Yes to main page %6.1f ms   (%d runs, flush +%d ms)\n",
                "cancel small through the page", fields.value(0).toDouble(), fields.value(1).toDouble(),
                cancelRuns, cancelFlushDelayMs);
    std::fflush(stdout);
}

// The engine against rsync and cp, one tree onto one target.
void reportCopies(BackupApplication &app, const QByteArray &label, const QString &source,
                  quint64 bytes, const QString &target)
{
    freshFolder(target);
    app.data().setTargetPath(target);
    setSources(app, source, bytes);
    const double engine = engineCopy(app);
    if (!app.data().copyErrors().isEmpty())
        std::fprintf(stderr, "the copy reported %d errors, first: %s\n", int(app.data().copyErrors().size()),
                     qPrintable(app.data().copyErrors().first()));
    freshFolder(target);
    const double rsync = timed([&] {
        runTool(QStringLiteral("rsync"), {QStringLiteral("-a"), QStringLiteral("--fsync"), source, target});
    });
    freshFolder(target);
    const double cp = timed([&] {
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), source, target});
        runTool(QStringLiteral("sync"), {});
    });
    freshFolder(target);
    report("copy " + label, "rsync -a --fsync", engine, rsync);
    report("copy " + label, "cp -a + sync", engine, cp);
}


// Disks that behave like USB ones: every flush costs its latency, and the
// data moves no faster than the bus and the medium allow.
struct UsbDisk
{
    const char *name;
    ModelledUsbDisk::Model model;
};
const UsbDisk usbDisks[] = {{"usb-hdd", {10, 40, false}}, {"usb-stick", {25, 15, false}}};
constexpr int usbDiskMebibytes = 1024;
// rsync --fsync would take 9 to 20 minutes on the small tree there: it
// copies these folders, a tenth of the tree, and its ratio is per file.
const char *const rsyncShare[] = {"d00", "d01"};
constexpr int rsyncShareFiles = 2000;

struct DiskRun
{
    double seconds = 0;
    qint64 flushes = 0;
};

// One copy onto a fresh modelled disk: the seconds from a cold cache on, and
// the device flushes the disk got meanwhile.
DiskRun onFreshUsbDisk(const QString &dir, const ModelledUsbDisk::Model &model, UsbTestbed &usb,
                       QSet<QByteArray> &onTheBus, const std::function<void(const QString &)> &copy)
{
    ModelledUsbDisk disk(dir, usbDiskMebibytes, model);
    if (!disk.unavailable.isEmpty()) {
        std::fprintf(stderr, "no modelled USB disk: %s\n", qPrintable(disk.unavailable));
        return {};
    }
    // A loop device that comes back under a name already on the bus is there.
    if (!onTheBus.contains(disk.device) && usb.addDisk(disk.device))
        onTheBus.insert(disk.device);
    const QString target = disk.mountPoint + QStringLiteral("/target/");
    QDir().mkpath(target);
    DiskRun run;
    qint64 before = 0;
    run.seconds = timed([&] {
        before = disk.flushes();
        copy(target);
    });
    run.flushes = disk.flushes() - before;
    return run;
}

// The engine, cp -a + sync and rsync -a --fsync (on a tenth of the tree) on
// each USB disk model; then the flushes each made per 1000 files.
void reportUsbCopies(BackupApplication &app, const QString &source, quint64 bytes, UsbTestbed &usb)
{
    QTemporaryDir disks(QStringLiteral("/dev/shm/tolva-bench-usb-XXXXXX"));
    // The images live in memory, so that no sync writes them to a real disk.
    const QString dir = (disks.isValid() ? disks.path() : QDir::tempPath()) + QStringLiteral("/disk");
    QStringList share;
    for (const char *folder : rsyncShare)
        share << source + QLatin1Char('/') + QLatin1String(folder);
    QSet<QByteArray> onTheBus;
    for (const UsbDisk &disk : usbDisks) {
        const DiskRun engine = onFreshUsbDisk(dir, disk.model, usb, onTheBus, [&](const QString &target) {
            app.data().setTargetPath(target);
            setSources(app, source, bytes);
            Receiver receiver(BackupThreadCopyDoneEvent::eventType);
            FileCopyThread copy(app.data());
            receiver.run([&] { copy.startFor(&receiver); });
            copy.wait();
            if (!app.data().copyErrors().isEmpty())
                std::fprintf(stderr, "the copy reported %d errors, first: %s\n",
                             int(app.data().copyErrors().size()), qPrintable(app.data().copyErrors().first()));
        });
        const DiskRun cp = onFreshUsbDisk(dir, disk.model, usb, onTheBus, [&](const QString &target) {
            runTool(QStringLiteral("cp"), {QStringLiteral("-a"), source, target});
            runTool(QStringLiteral("sync"), {});
        });
        const DiskRun rsync = onFreshUsbDisk(dir, disk.model, usb, onTheBus, [&](const QString &target) {
            runTool(QStringLiteral("rsync"), QStringList{QStringLiteral("-a"), QStringLiteral("--fsync")} + share
                                                 + QStringList{target});
        });
        const QByteArray label = QByteArray("copy small ") + disk.name;
        report(label, "cp -a + sync", engine.seconds, cp.seconds);
        std::printf("%-28s engine %8.2f s   %-18s %8.2f s   ratio %5.2f per file (rsync on %d files)\n",
                    label.constData(), engine.seconds, "rsync -a --fsync", rsync.seconds,
                    engine.seconds / (rsync.seconds * smallFiles / rsyncShareFiles), rsyncShareFiles);
        const auto perThousand = [](const DiskRun &run, int files) { return double(run.flushes) * 1000 / files; };
        std::printf("%-28s device flushes per 1000 files: engine %.0f   cp -a + sync %.0f   rsync -a --fsync %.0f\n",
                    label.constData(), perThousand(engine, smallFiles), perThousand(cp, smallFiles),
                    perThousand(rsync, rsyncShareFiles));
        std::fflush(stdout);
    }
}

// The sizing, the measurement and the deletion, each in a process of its own
// without umockdev's preload; each prints its seconds and what it found.
//   tolva_bench --walk sizing <tree>
//   tolva_bench --walk measurement <target>
//   tolva_bench --walk deletion <target> <old backup name> <its bytes>
int runWalk(BackupApplication &app, const QStringList &arguments)
{
    const QString kind = arguments.value(0);
    const QString path = arguments.value(1);
    app.data().setBackupFolderName(QStringLiteral("-Bench-"));
    // Without the testbed the target is no external disk, so the measurement
    // says that it cannot read the free space; its time does not depend on it.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    double seconds = 0;
    quint64 found = 0;
    if (kind == QLatin1String("sizing")) {
        setSources(app, path, SourceSize::notComputed);
        seconds = timed([&] {
            ComputeSourcesSizeThread &sizing = app.sourcesSizeThread();
            Receiver receiver(SourceSizeDoneEvent::eventType);
            receiver.run([&] {
                sizing.setReceiver(&receiver);
                sizing.start();
            });
            sizing.wait();
            sizing.setReceiver(nullptr);
        });
        found = app.data().sources().value(path).size;
    } else if (kind == QLatin1String("measurement")) {
        app.data().setTargetPath(path);
        seconds = timed([&] {
            Receiver receiver(PrepareDeleteDoneEvent::eventType);
            PrepareDeleteThread measurement(app.data());
            receiver.run([&] { measurement.startFor(&receiver); });
            measurement.stop();
        });
        for (const DeleteCandidate &candidate : std::as_const(app.data().deleteCandidates()))
            found += candidate.size;
    } else if (kind == QLatin1String("deletion")) {
        app.data().setTargetPath(path);
        DeleteCandidate &candidate = app.data().deleteCandidates()[arguments.value(2)];
        candidate.selected = true;
        candidate.size = arguments.value(3).toULongLong();
        seconds = timed([&] {
            Receiver receiver(DeleteDoneEvent::eventType);
            FileDeleteThread deletion(app.data());
            receiver.run([&] { deletion.startFor(&receiver); });
            deletion.wait();
        });
        found = quint64(app.data().deleteErrors().size());
    } else {
        std::fprintf(stderr, "unknown walk %s\n", qPrintable(kind));
        return 1;
    }
    std::printf("%.6f %llu\n", seconds, static_cast<unsigned long long>(found));
    return 0;
}

struct WalkResult
{
    double seconds = 0;
    quint64 found = 0;
};

WalkResult walkWithoutPreload(const QStringList &arguments)
{
    QByteArray output;
    WalkResult result;
    const QStringList walk = QStringList{QStringLiteral("--walk")} + arguments;
    if (!runTool(QCoreApplication::applicationFilePath(), walk, &output)) {
        std::fprintf(stderr, "the %s walk failed\n", qPrintable(arguments.value(0)));
        return result;
    }
    const QList<QByteArray> fields = output.split(' ');
    result.seconds = fields.value(0).toDouble();
    result.found = fields.value(1).toULongLong();
    return result;
}

// Opens a chooser, closes it as soon as its view lists the entries of the
// folder, and gives the whole time until the call returned.
double chooserTime(const QString &folder, int entries, const std::function<void()> &choose)
{
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QFileDialog *dialog = shownFileDialog();
        QListView *view = dialog ? fileListView(dialog) : nullptr;
        if (!view || dialog->directory().absolutePath() != folder)
            return;
        const QModelIndex root = view->rootIndex();
        if (root.data(QFileSystemModel::FilePathRole).toString() == folder
            && view->model()->rowCount(root) >= entries)
            dialog->reject();
    });
    return timed([&] {
        poll.start();
        choose();
        poll.stop();
    });
}

// Both choosers on one folder of 20 000 entries on an external disk, in the
// order source, target, target, source.
void reportChoosers(BackupApplication &app, const QString &root)
{
    const QString folder = root + QStringLiteral("/entries");
    QDir().mkpath(folder);
    for (int i = 0; i < smallFiles; ++i) {
        QFile entry(folder + QStringLiteral("/entry%1").arg(i, 5, 10, QLatin1Char('0')));
        if (!entry.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(entry.fileName()));
            return;
        }
    }
    app.data().setTargetPath(folder);
    // The source chooser opens in the home folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(folder));
    double source = 0;
    double target = 0;
    const auto runSource = [&] {
        source += chooserTime(folder, smallFiles, [] {
            chooseSources(QStringLiteral("Choose sources to backup."));
        }) / 2;
    };
    const auto runTarget = [&] {
        target += chooserTime(folder, smallFiles, [&app] {
            chooseTargetFolder(QStringLiteral("Choose a target folder."), app.data().targetPath());
        }) / 2;
    };
    runSource();
    runTarget();
    runTarget();
    runSource();
    qputenv("HOME", home);
    removeTree(folder);
    std::printf("%-28s target %8.2f s   source %8.2f s   ratio %5.2f\n", "target chooser 20000 entries",
                target, source, target / source);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // The runs in processes of their own.
    const bool walk = argc > 1 && qstrcmp(argv[1], "--walk") == 0;
    if (walk || (argc > 1 && qstrcmp(argv[1], "--cancel") == 0)) {
        BackupApplication app(argc, argv);
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return walk ? runWalk(app, arguments) : runCancel(app, arguments);
    }
    if (!UsbTestbed::underWrapper()) {
        std::vector<char *> arguments{const_cast<char *>("umockdev-wrapper")};
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        ::execvp("umockdev-wrapper", arguments.data());
        std::fprintf(stderr, "cannot start umockdev-wrapper (package umockdev)\n");
        return 1;
    }
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir scratch(parent + QStringLiteral("/tolva-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(parent));
        return 1;
    }
    const QString root = scratch.path();
    // The application object writes its settings when it goes: keep them here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BackupApplication app(argc, argv);
    // The pages look and behave as in the program.
    QApplication::setStyle(new tolvastyle);
    installScreens(app);
    app.data().setBackupFolderName(QStringLiteral("-Bench-"));

    std::printf("building the trees in %s\n", qPrintable(root));
    std::fflush(stdout);
    struct Tree
    {
        const char *name;
        QString path;
        qint64 bytes;
    };
    QList<Tree> trees;
    const bool usbDisksToo = (only.isEmpty() || only == "usb") && ::geteuid() == 0;
    const QString smallTree = root + QStringLiteral("/small");
    qint64 smallBytes = 0;
    const bool cancelToo = only.isEmpty() || only == "small" || only == "cancel";
    if (only.isEmpty() || only == "small" || usbDisksToo || cancelToo) {
        smallBytes = buildSmallTree(smallTree);
        std::printf("small: %d files of 1-16 KiB, %.1f MiB\n", smallFiles, double(smallBytes) / 1048576);
    }
    if (only.isEmpty() || only == "small")
        trees.append({"small", smallTree, smallBytes});
    if (only.isEmpty() || only == "large") {
        trees.append({"large", root + QStringLiteral("/large"), buildLargeTree(root + QStringLiteral("/large"))});
        std::printf("large: %d files, %.1f MiB\n", largeFiles, double(trees.last().bytes) / 1048576);
    }
    const long baseKiB = residentKiB();

    // The disk of the trees and the journaled volume count as external.
    UsbTestbed usb;
    Platform::MountedVolume ownDisk;
    if (Platform::volumeHolding(root, &ownDisk))
        usb.addDisk(ownDisk.device);
    const QString journaled = root + QStringLiteral("/journaled");
    QString unmountable;
    const QByteArray loop = only.isEmpty() || only == "small" || only == "large"
        ? mountJournaled(journaled, &unmountable)
        : QByteArray();
    if (!loop.isEmpty())
        usb.addDisk(loop.mid(loop.lastIndexOf('/') + 1));

    for (const Tree &tree : trees) {
        const QString target = root + QStringLiteral("/target-") + QLatin1String(tree.name) + QLatin1Char('/');
        QDir().mkpath(target);
        app.data().setTargetPath(target);
        const QByteArray label = QByteArray(tree.name);

        // Copy, onto the trees' own disk and onto a journaled volume.
        reportCopies(app, label, tree.path, quint64(tree.bytes), target);
        if (!loop.isEmpty())
            reportCopies(app, label + " journaled", tree.path, quint64(tree.bytes),
                         journaled + QStringLiteral("/target/"));
        else
            std::printf("copy %s journaled: skipped (%s)\n", tree.name, qPrintable(unmountable));
        if (label == "small")
            reportPageCopy(app, tree.path, quint64(tree.bytes), target);
        app.data().setTargetPath(target);

        // Sizing.
        const WalkResult sizing = walkWithoutPreload({QStringLiteral("sizing"), tree.path});
        if (sizing.found != quint64(tree.bytes))
            std::fprintf(stderr, "the sizing found %llu bytes\n",
                         static_cast<unsigned long long>(sizing.found));
        const double engineSizing = sizing.seconds;
        const double duSizing = timed([&] { runTool(QStringLiteral("du"), {QStringLiteral("-sb"), tree.path}); });
        report("sizing " + label, "du -sb", engineSizing, duSizing);

        // Measurement and deletion of two old backups holding the tree.
        const QString engineOld = QStringLiteral("2001-01-01-Bench-01");
        const QString peerOld = target + QStringLiteral("2001-01-02-Other-01");
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), tree.path, target + engineOld});
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), tree.path, peerOld});
        const WalkResult measurement = walkWithoutPreload({QStringLiteral("measurement"), target});
        const double engineMeasure = measurement.seconds;
        if (measurement.found != quint64(tree.bytes))
            std::fprintf(stderr, "the measurement found %llu bytes\n",
                         static_cast<unsigned long long>(measurement.found));
        const double duMeasure = timed([&] { runTool(QStringLiteral("du"), {QStringLiteral("-sb"), peerOld}); });
        report("measurement " + label, "du -sb", engineMeasure, duMeasure);

        const WalkResult deletion = walkWithoutPreload(
            {QStringLiteral("deletion"), target, engineOld, QString::number(measurement.found)});
        const double engineDelete = deletion.seconds;
        if (deletion.found != 0 || QFileInfo::exists(target + engineOld))
            std::fprintf(stderr, "the deletion left %llu items\n",
                         static_cast<unsigned long long>(deletion.found));
        const double rmDelete = timed([&] { removeTree(peerOld); });
        report("deletion " + label, "rm -rf", engineDelete, rmDelete);
        QDir(target).removeRecursively();
    }

    if (usbDisksToo)
        reportUsbCopies(app, smallTree, quint64(smallBytes), usb);
    else if (only == "usb")
        std::printf("copy small usb: skipped (the modelled USB disks need root)\n");

    if (cancelToo) {
        const QString target = root + QStringLiteral("/target-cancel/");
        QDir().mkpath(target);
        reportPageCancel(smallTree, quint64(smallBytes), target);
        QDir(target).removeRecursively();
    }

    if (only.isEmpty() || only == "small" || only == "choosers")
        reportChoosers(app, root);

    // A sparse file of 5 GiB with a little data: time and allocated blocks.
    if (only.isEmpty() || only == "sparse") {
        const QString sparse = root + QStringLiteral("/sparse");
        QDir().mkpath(sparse);
        QFile file(sparse + QStringLiteral("/holes.img"));
        if (file.open(QIODevice::WriteOnly) && file.resize(qint64(5) << 30)) {
            for (const qint64 at : {qint64(0), qint64(1) << 30, (qint64(5) << 30) - 4096}) {
                file.seek(at);
                file.write(QByteArray(4096, 'x'));
            }
            file.close();
            const QString target = root + QStringLiteral("/target-sparse/");
            freshFolder(target);
            app.data().setTargetPath(target);
            setSources(app, sparse, quint64(5) << 30);
            const double engine = engineCopy(app);
            const QString backup = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
            const qint64 engineBlocks = allocatedBlocks(target + backup + QStringLiteral("/sparse/holes.img"));
            freshFolder(target);
            const double cp = timed([&] {
                runTool(QStringLiteral("cp"), {QStringLiteral("-a"), sparse, target});
                runTool(QStringLiteral("sync"), {});
            });
            const qint64 cpBlocks = allocatedBlocks(target + QStringLiteral("sparse/holes.img"));
            QDir(target).removeRecursively();
            report("copy sparse 5 GiB", "cp -a + sync", engine, cp);
            std::printf("sparse 5 GiB blocks           engine %8lld     cp -a %8lld\n",
                        static_cast<long long>(engineBlocks), static_cast<long long>(cpBlocks));
        }
        QDir(sparse).removeRecursively();
    }
    if (!loop.isEmpty())
        unmountJournaled(journaled, loop);

    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("engine peak memory: %.1f MiB resident (%.1f MiB before the runs)\n",
                double(usage.ru_maxrss) / 1024, double(baseKiB) / 1024);
    std::printf("page cache %s before each timed run\n", coldCaches ? "dropped" : "not dropped");
    return 0;
}
