// Times the copy engine, the sizing walk, the old-backup measurement and the
// deletion against rsync, cp, du and rm on the same trees, headless.
//
//   tolva_bench [scratch parent folder] [small|large|sparse|choosers|usb|cancel]
//
// Each pair runs in turn, engine then peer, five times (TOLVA_BENCH_ROUNDS=N
// runs N rounds, for a quick look; the cancel runs stay five), and its line
// gives the median of each side and the ratio of the medians: a walk lasts a
// tenth of a second, and one run of each side swung between runs.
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
// Each run's set-up (a fresh target folder, the old backups made again) is
// outside its time.
//
// The copy writes only onto external disks: the program starts itself again
// under umockdev-wrapper, and a testbed puts the disks it writes to on a
// fake USB bus. The engine's copies (but the one beside the page) run in a
// process of their own under that testbed, which times the copy and gives
// its peak memory. The peer tools, and the engine's sizing, measurement and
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

#include "benchsupport.h"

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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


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

// How many times each side of a pair runs.
int rounds()
{
    bool set = false;
    const int count = qEnvironmentVariableIntValue("TOLVA_BENCH_ROUNDS", &set);
    return set && count > 0 ? count : 5;
}

template<typename Number>
Number median(std::vector<Number> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One run of one side of a pair: its set-up, then its timed part from a
// cold cache; gives the seconds of the timed part.
using TimedRun = std::function<double()>;

// Runs the sides in turn, first to last, round after round, so that a drift
// of the machine's speed weighs on each alike; the median seconds of each.
std::vector<double> alternatedMedians(const std::vector<TimedRun> &sides)
{
    std::vector<std::vector<double>> seconds(sides.size());
    for (int round = 0; round < rounds(); ++round) {
        for (size_t side = 0; side < sides.size(); ++side)
            seconds[side].push_back(sides[side]());
    }
    std::vector<double> medians;
    for (const std::vector<double> &side : seconds)
        medians.push_back(median(side));
    return medians;
}

// The engine's copies run in this process's testbed, where the disks they
// write to are external.
QProcessEnvironment testbedEnvironment()
{
    return QProcessEnvironment::systemEnvironment();
}

void removeTree(const QString &path)
{
    runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
}

// The peers as a user runs them, each timed from a cold cache.
double cpAndSync(const QString &source, const QString &target)
{
    return timed([&] {
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), source, target});
        runTool(QStringLiteral("sync"), {});
    });
}

double rsyncFsync(const QStringList &sources, const QString &target)
{
    return timed([&] {
        runTool(QStringLiteral("rsync"), QStringList{QStringLiteral("-a"), QStringLiteral("--fsync")} + sources
                                             + QStringList{target});
    });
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

// The name that the backup folders get (the old backups' names hold it).
const QString benchFolderName = QStringLiteral("-Bench-");

// The pages look and behave as in the program.
void setUpAsProgram(BackupApplication &app)
{
    QApplication::setStyle(new tolvastyle);
    installScreens(app);
    app.data().setBackupFolderName(benchFolderName);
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
    const QByteArray device = mountFreshImage({QStringLiteral("mkfs.ext4"), QStringLiteral("-q"), QStringLiteral("-F")},
                                              QStringLiteral("mount"), dir, quint64(3) << 30);
    if (device.isEmpty())
        *why = QStringLiteral("cannot make or mount a loop image");
    return device;
}

qint64 allocatedBlocks(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) : -1;
}

// A worker on the application's data, from a cold cache until finish()
// has ended its run after its done event; its seconds.
template<typename Worker>
double timedWorker(BackupApplication &app, QEvent::Type done, const std::function<void(Worker &)> &finish)
{
    return timed([&] {
        Receiver receiver(done);
        Worker worker(app.data());
        receiver.run([&] { worker.startFor(&receiver); });
        finish(worker);
    });
}

// The engine copies the sources into the target.
double engineCopy(BackupApplication &app)
{
    const double seconds = timedWorker<FileCopyThread>(app, BackupThreadCopyDoneEvent::eventType,
                                                       [](FileCopyThread &copy) { copy.wait(); });
    if (!app.data().copyErrors().isEmpty())
        std::fprintf(stderr, "the copy reported %d errors, first: %s\n", int(app.data().copyErrors().size()),
                     qPrintable(app.data().copyErrors().first()));
    return seconds;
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
    explicit StallMeter(std::function<void(StallMeter &)> onTick)
    {
        clock.start();
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this, onTick = std::move(onTick)] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick >= 0)
                longest = std::max(longest, double(now - lastTick) / 1e6);
            lastTick = now;
            onTick(*this);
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
    StallMeter meter([&](StallMeter &ticking) {
        if (!qobject_cast<backupInProgressForm *>(app.currentPage())) {
            result.seconds = ticking.secondsSinceStart();
            result.longestStallMs = ticking.longestMs();
            loop.quit();
        }
    });
    app.showCopyInProgressMode();
    loop.exec();
    return result;
}

// The page-driven copy against the engine alone, in the same process, each
// into an empty target.
void reportPageCopy(BackupApplication &app, const QString &source, quint64 bytes,
                    const QString &target)
{
    app.data().setTargetPath(target);
    setSources(app, source, bytes);
    double longestStallMs = 0;
    const std::vector<double> medians = alternatedMedians({
        [&] {
            freshFolder(target);
            return engineCopy(app);
        },
        [&] {
            freshFolder(target);
            const PageCopy run = pageCopy(app);
            if (!app.data().copyErrors().isEmpty())
                std::fprintf(stderr, "the page's copy reported %d errors\n", int(app.data().copyErrors().size()));
            longestStallMs = std::max(longestStallMs, run.longestStallMs);
            return run.seconds;
        },
    });
    freshFolder(target);
    std::printf("%-28s page   %8.2f s   engine %8.2f s   ratio %5.2f\n", "copy small through the page",
                medians[1], medians[0], medians[1] / medians[0]);
    std::printf("copy small through the page: longest GUI stall %6.1f ms (over all %d runs)\n", longestStallMs,
                rounds());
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
    StallMeter meter([&](StallMeter &ticking) {
        if (yesAt < 0) {
            auto *box = qobject_cast<alertForm *>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                ticking.restart();
                yesAt = ticking.secondsSinceStart();
                QTest::mouseClick(box->yesPushButton, Qt::LeftButton);
            }
        } else if (qobject_cast<mainForm *>(app.currentPage())) {
            result.longestStallMs = ticking.longestMs();
            result.yesToMainMs = (ticking.secondsSinceStart() - yesAt) * 1000;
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
    setUpAsProgram(app);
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
    QProcessEnvironment environment = testbedEnvironment();
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preload + QLatin1Char(':') + QLatin1String(TOLVA_FLUSHFAILS));
    environment.insert(QStringLiteral("TOLVA_FLUSH_DELAY_MS"), QString::number(cancelFlushDelayMs));
    QByteArray output;
    if (!runProcess(environment, QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--cancel"), source, QString::number(bytes), target}, &output)) {
        std::fprintf(stderr, "the cancel runs failed\n");
        return;
    }
    const QList<QByteArray> fields = output.split(' ');
    std::printf("%-28s longest GUI stall %6.1f ms   Yes to main page %6.1f ms   (%d runs, flush +%d ms)\n",
                "cancel small through the page", fields.value(0).toDouble(), fields.value(1).toDouble(),
                cancelRuns, cancelFlushDelayMs);
    std::fflush(stdout);
}

// What a run in a process of its own found: its seconds, a count (the bytes
// sized or measured, the items the deletion left; none for the copy, which
// prints its errors itself), and its resident memory at its peak and just
// before the timed part.
struct WalkResult
{
    double seconds = 0;
    quint64 found = 0;
    long peakKiB = 0;
    long startKiB = 0;
};

long peakResidentKiB()
{
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

WalkResult sizingWalk(BackupApplication &app, const QString &tree)
{
    setSources(app, tree, SourceSize::notComputed);
    WalkResult result;
    result.seconds = timed([&] {
        ComputeSourcesSizeThread &sizing = app.sourcesSizeThread();
        Receiver receiver(SourceSizeDoneEvent::eventType);
        receiver.run([&] {
            sizing.setReceiver(&receiver);
            sizing.start();
        });
        sizing.wait();
        sizing.setReceiver(nullptr);
    });
    result.found = app.data().sources().value(tree).size;
    return result;
}

WalkResult measurementWalk(BackupApplication &app, const QString &target)
{
    app.data().setTargetPath(target);
    WalkResult result;
    result.seconds = timedWorker<PrepareDeleteThread>(app, PrepareDeleteDoneEvent::eventType,
                                                      [](PrepareDeleteThread &measurement) { measurement.stop(); });
    for (const DeleteCandidate &candidate : std::as_const(app.data().deleteCandidates()))
        result.found += candidate.size;
    return result;
}

WalkResult deletionWalk(BackupApplication &app, const QString &target, const QString &oldBackup,
                        quint64 bytes)
{
    app.data().setTargetPath(target);
    DeleteCandidate &candidate = app.data().deleteCandidates()[oldBackup];
    candidate.selected = true;
    candidate.size = bytes;
    WalkResult result;
    result.seconds = timedWorker<FileDeleteThread>(app, DeleteDoneEvent::eventType,
                                                   [](FileDeleteThread &deletion) { deletion.wait(); });
    result.found = quint64(app.data().deleteErrors().size());
    return result;
}

WalkResult copyWalk(BackupApplication &app, const QString &source, quint64 bytes, const QString &target)
{
    app.data().setTargetPath(target);
    setSources(app, source, bytes);
    WalkResult result;
    result.seconds = engineCopy(app);
    return result;
}

// The engine's runs in processes of their own, the walks without umockdev's
// preload, the copy under the testbed; each prints its seconds, what it
// found, and its peak and starting memory in KiB.
//   tolva_bench --walk sizing <tree>
//   tolva_bench --walk measurement <target>
//   tolva_bench --walk deletion <target> <old backup name> <its bytes>
//   tolva_bench --walk copy <source> <bytes> <target>
int runWalk(BackupApplication &app, const QStringList &arguments)
{
    const QString kind = arguments.value(0);
    app.data().setBackupFolderName(benchFolderName);
    // Without the testbed the target is no external disk, so the measurement
    // says that it cannot read the free space; its time does not depend on it.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const long startKiB = residentKiB();
    WalkResult result;
    if (kind == QLatin1String("sizing"))
        result = sizingWalk(app, arguments.value(1));
    else if (kind == QLatin1String("measurement"))
        result = measurementWalk(app, arguments.value(1));
    else if (kind == QLatin1String("deletion"))
        result = deletionWalk(app, arguments.value(1), arguments.value(2), arguments.value(3).toULongLong());
    else if (kind == QLatin1String("copy"))
        result = copyWalk(app, arguments.value(1), arguments.value(2).toULongLong(), arguments.value(3));
    else {
        std::fprintf(stderr, "unknown walk %s\n", qPrintable(kind));
        return 1;
    }
    std::printf("%.6f %llu %ld %ld\n", result.seconds, static_cast<unsigned long long>(result.found),
                peakResidentKiB(), startKiB);
    return 0;
}

WalkResult walkInOwnProcess(const QProcessEnvironment &environment, const QStringList &arguments)
{
    QByteArray output;
    WalkResult result;
    const QStringList walk = QStringList{QStringLiteral("--walk")} + arguments;
    if (!runProcess(environment, QCoreApplication::applicationFilePath(), walk, &output)) {
        std::fprintf(stderr, "the %s walk failed\n", qPrintable(arguments.value(0)));
        return result;
    }
    const QList<QByteArray> fields = output.split(' ');
    result.seconds = fields.value(0).toDouble();
    result.found = fields.value(1).toULongLong();
    result.peakKiB = fields.value(2).toLong();
    result.startKiB = fields.value(3).toLong();
    return result;
}

WalkResult walkWithoutPreload(const QStringList &arguments)
{
    return walkInOwnProcess(plainEnvironment(), arguments);
}

WalkResult copyInOwnProcess(const QString &source, quint64 bytes, const QString &target)
{
    return walkInOwnProcess(testbedEnvironment(), {QStringLiteral("copy"), source, QString::number(bytes), target});
}

// The memory of a tree's engine copies, each in its own process: the
// largest peak, and the most a process held before its copy began.
struct CopyMemory
{
    long peakKiB = 0;
    long startKiB = 0;

    void note(const WalkResult &copy)
    {
        peakKiB = std::max(peakKiB, copy.peakKiB);
        startKiB = std::max(startKiB, copy.startKiB);
    }
};

// The engine in a process of its own against rsync and cp, one tree onto
// one target, each into an empty target folder.
void reportCopies(const QByteArray &label, const QString &source, quint64 bytes, const QString &target,
                  CopyMemory &memory)
{
    const std::vector<double> medians = alternatedMedians({
        [&] {
            freshFolder(target);
            const WalkResult copy = copyInOwnProcess(source, bytes, target);
            memory.note(copy);
            return copy.seconds;
        },
        [&] {
            freshFolder(target);
            return rsyncFsync({source}, target);
        },
        [&] {
            freshFolder(target);
            return cpAndSync(source, target);
        },
    });
    freshFolder(target);
    report("copy " + label, "rsync -a --fsync", medians[0], medians[1]);
    report("copy " + label, "cp -a + sync", medians[0], medians[2]);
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
constexpr int rsyncShareFiles = int(std::size(rsyncShare)) * smallFilesPerFolder;

struct DiskRun
{
    double seconds = 0;
    qint64 flushes = 0;
};

// One copy onto a fresh modelled disk: the seconds the copy gives, and the
// device flushes the disk got meanwhile.
DiskRun onFreshUsbDisk(const QString &dir, const ModelledUsbDisk::Model &model, UsbTestbed &usb,
                       QSet<QByteArray> &onTheBus, const std::function<double(const QString &)> &copy)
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
    // The set-up's flushes land before the count starts; the copy's timed
    // part drops the caches itself.
    ::sync();
    DiskRun run;
    const qint64 before = disk.flushes();
    run.seconds = copy(target);
    run.flushes = disk.flushes() - before;
    return run;
}

// The engine, cp -a + sync and rsync -a --fsync (on a tenth of the tree) on
// each USB disk model, each onto a fresh disk; then the flushes each made
// per 1000 files.
void reportUsbCopies(const QString &source, quint64 bytes, UsbTestbed &usb)
{
    QTemporaryDir disks(QStringLiteral("/dev/shm/tolva-bench-usb-XXXXXX"));
    // The images live in memory, so that no sync writes them to a real disk.
    const QString dir = (disks.isValid() ? disks.path() : QDir::tempPath()) + QStringLiteral("/disk");
    QStringList share;
    for (const char *folder : rsyncShare)
        share << source + QLatin1Char('/') + QLatin1String(folder);
    QSet<QByteArray> onTheBus;
    for (const UsbDisk &disk : usbDisks) {
        std::vector<qint64> engineFlushes;
        std::vector<qint64> cpFlushes;
        std::vector<qint64> rsyncFlushes;
        const auto onFreshDisk = [&](std::vector<qint64> &flushes, const std::function<double(const QString &)> &copy) {
            const DiskRun run = onFreshUsbDisk(dir, disk.model, usb, onTheBus, copy);
            flushes.push_back(run.flushes);
            return run.seconds;
        };
        const std::vector<double> medians = alternatedMedians({
            [&] {
                return onFreshDisk(engineFlushes, [&](const QString &target) {
                    return copyInOwnProcess(source, bytes, target).seconds;
                });
            },
            [&] {
                return onFreshDisk(cpFlushes, [&](const QString &target) { return cpAndSync(source, target); });
            },
            [&] {
                return onFreshDisk(rsyncFlushes, [&](const QString &target) { return rsyncFsync(share, target); });
            },
        });
        const QByteArray label = QByteArray("copy small ") + disk.name;
        report(label, "cp -a + sync", medians[0], medians[1]);
        std::printf("%-28s engine %8.2f s   %-18s %8.2f s   ratio %5.2f per file (rsync on %d files)\n",
                    label.constData(), medians[0], "rsync -a --fsync", medians[2],
                    medians[0] / (medians[2] * smallFiles / rsyncShareFiles), rsyncShareFiles);
        const auto perThousand = [](const std::vector<qint64> &flushes, int files) {
            return double(median(flushes)) * 1000 / files;
        };
        std::printf("%-28s device flushes per 1000 files: engine %.0f   cp -a + sync %.0f   rsync -a --fsync %.0f\n",
                    label.constData(), perThousand(engineFlushes, smallFiles), perThousand(cpFlushes, smallFiles),
                    perThousand(rsyncFlushes, rsyncShareFiles));
        std::fflush(stdout);
    }
}

// The old backups that hold the tree: the engine's, which the measurement
// and the deletion find by its name, and the peers' one beside it.
const QString engineOldBackup = QStringLiteral("2001-01-01") + benchFolderName + QStringLiteral("01");
const QString peerOldBackup = QStringLiteral("2001-01-02-Other-01");

void makeOldBackup(const QString &tree, const QString &path)
{
    if (!QFileInfo::exists(path))
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), tree, path});
}

void reportSizing(const QByteArray &label, const QString &tree, quint64 bytes)
{
    const std::vector<double> medians = alternatedMedians({
        [&] {
            const WalkResult sizing = walkWithoutPreload({QStringLiteral("sizing"), tree});
            if (sizing.found != bytes)
                std::fprintf(stderr, "the sizing found %llu bytes\n", static_cast<unsigned long long>(sizing.found));
            return sizing.seconds;
        },
        [&] { return timed([&] { runTool(QStringLiteral("du"), {QStringLiteral("-sb"), tree}); }); },
    });
    report("sizing " + label, "du -sb", medians[0], medians[1]);
}

void reportMeasurement(const QByteArray &label, const QString &tree, quint64 bytes, const QString &target)
{
    makeOldBackup(tree, target + engineOldBackup);
    makeOldBackup(tree, target + peerOldBackup);
    const std::vector<double> medians = alternatedMedians({
        [&] {
            const WalkResult measurement = walkWithoutPreload({QStringLiteral("measurement"), target});
            if (measurement.found != bytes)
                std::fprintf(stderr, "the measurement found %llu bytes\n",
                             static_cast<unsigned long long>(measurement.found));
            return measurement.seconds;
        },
        [&] {
            return timed([&] { runTool(QStringLiteral("du"), {QStringLiteral("-sb"), target + peerOldBackup}); });
        },
    });
    report("measurement " + label, "du -sb", medians[0], medians[1]);
}

// Each run deletes an old backup made again before it.
void reportDeletion(const QByteArray &label, const QString &tree, quint64 bytes, const QString &target)
{
    const std::vector<double> medians = alternatedMedians({
        [&] {
            makeOldBackup(tree, target + engineOldBackup);
            const WalkResult deletion = walkWithoutPreload(
                {QStringLiteral("deletion"), target, engineOldBackup, QString::number(bytes)});
            if (deletion.found != 0 || QFileInfo::exists(target + engineOldBackup))
                std::fprintf(stderr, "the deletion left %llu items\n", static_cast<unsigned long long>(deletion.found));
            return deletion.seconds;
        },
        [&] {
            makeOldBackup(tree, target + peerOldBackup);
            return timed([&] { removeTree(target + peerOldBackup); });
        },
    });
    report("deletion " + label, "rm -rf", medians[0], medians[1]);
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

// Both choosers on one folder of 20 000 entries on an external disk, in turn.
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
    const std::vector<double> medians = alternatedMedians({
        [&] {
            return chooserTime(folder, smallFiles, [&app] {
                chooseTargetFolder(QStringLiteral("Choose a target folder."), app.data().targetPath());
            });
        },
        [&] {
            return chooserTime(folder, smallFiles, [] { chooseSources(QStringLiteral("Choose sources to backup.")); });
        },
    });
    qputenv("HOME", home);
    removeTree(folder);
    std::printf("%-28s target %8.2f s   source %8.2f s   ratio %5.2f\n", "target chooser 20000 entries",
                medians[0], medians[1], medians[0] / medians[1]);
    std::fflush(stdout);
}

// A sparse file of 5 GiB with a little data: time and allocated blocks.
void reportSparse(const QString &root)
{
    const QString sparse = root + QStringLiteral("/sparse");
    QDir().mkpath(sparse);
    if (writeSparseFile(sparse + QStringLiteral("/holes.img"))) {
        const QString target = root + QStringLiteral("/target-sparse/");
        qint64 engineBlocks = 0;
        qint64 cpBlocks = 0;
        const std::vector<double> medians = alternatedMedians({
            [&] {
                freshFolder(target);
                const double seconds = copyInOwnProcess(sparse, quint64(5) << 30, target).seconds;
                const QString backup = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
                engineBlocks = allocatedBlocks(target + backup + QStringLiteral("/sparse/holes.img"));
                return seconds;
            },
            [&] {
                freshFolder(target);
                const double seconds = cpAndSync(sparse, target);
                cpBlocks = allocatedBlocks(target + QStringLiteral("sparse/holes.img"));
                return seconds;
            },
        });
        QDir(target).removeRecursively();
        report("copy sparse 5 GiB", "cp -a + sync", medians[0], medians[1]);
        std::printf("sparse 5 GiB blocks           engine %8lld     cp -a %8lld\n",
                    static_cast<long long>(engineBlocks), static_cast<long long>(cpBlocks));
    }
    QDir(sparse).removeRecursively();
}

struct Tree
{
    const char *name;
    QString path;
    qint64 bytes;
    CopyMemory copyMemory = {};
};

// The engine's copies, the sizing, the measurement and the deletion on one
// tree against their peers.
// Without a journaled volume, unmountable says why.
void reportTree(BackupApplication &app, Tree &tree, const QString &root, const QString &journaled,
                const QString &unmountable)
{
    const QString target = root + QStringLiteral("/target-") + QLatin1String(tree.name) + QLatin1Char('/');
    QDir().mkpath(target);
    const QByteArray label = QByteArray(tree.name);
    const quint64 bytes = quint64(tree.bytes);

    // Copy, onto the trees' own disk and onto a journaled volume.
    reportCopies(label, tree.path, bytes, target, tree.copyMemory);
    if (!journaled.isEmpty())
        reportCopies(label + " journaled", tree.path, bytes, journaled + QStringLiteral("/target/"), tree.copyMemory);
    else
        std::printf("copy %s journaled: skipped (%s)\n", tree.name, qPrintable(unmountable));
    if (label == "small")
        reportPageCopy(app, tree.path, bytes, target);

    reportSizing(label, tree.path, bytes);
    reportMeasurement(label, tree.path, bytes, target);
    reportDeletion(label, tree.path, bytes, target);
    QDir(target).removeRecursively();
}

// The copy engine's own peak beside the whole bench's, whose figure also
// holds the chooser's view and the offscreen pages.
void reportMemory(const QList<Tree> &trees, long wholeBeforeKiB)
{
    QByteArray copies;
    long startKiB = 0;
    for (const Tree &tree : trees) {
        if (tree.copyMemory.peakKiB == 0)
            continue;
        copies += QByteArray(copies.isEmpty() ? "" : ", ") + "copy " + tree.name + ' '
            + QByteArray::number(double(tree.copyMemory.peakKiB) / 1024, 'f', 1) + " MiB";
        startKiB = std::max(startKiB, tree.copyMemory.startKiB);
    }
    if (!copies.isEmpty())
        copies += " (own process, " + QByteArray::number(double(startKiB) / 1024, 'f', 1)
            + " MiB of it before the copy); ";
    std::printf("engine peak memory: %swhole bench %.1f MiB (%.1f MiB before the runs)\n", copies.constData(),
                double(peakResidentKiB()) / 1024, double(wholeBeforeKiB) / 1024);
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
    // The disks the benchmark writes to are put on a fake USB bus.
    if (!UsbTestbed::underWrapper()) {
        startUnderWrapper(argc, argv);
        return 1;
    }
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const auto selected = [&only](const char *part) { return only.isEmpty() || only == part; };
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
    setUpAsProgram(app);

    std::printf("building the trees in %s\n", qPrintable(root));
    std::fflush(stdout);
    QList<Tree> trees;
    const bool usbDisksToo = selected("usb") && ::geteuid() == 0;
    const QString smallTree = root + QStringLiteral("/small");
    qint64 smallBytes = 0;
    const bool cancelToo = selected("small") || selected("cancel");
    if (usbDisksToo || cancelToo) {
        smallBytes = buildSmallTree(smallTree);
        std::printf("small: %d files of 1-16 KiB, %.1f MiB\n", smallFiles, double(smallBytes) / 1048576);
    }
    if (selected("small"))
        trees.append({"small", smallTree, smallBytes});
    if (selected("large")) {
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
    const QByteArray loop = selected("small") || selected("large") ? mountJournaled(journaled, &unmountable)
                                                                   : QByteArray();
    if (!loop.isEmpty())
        usb.addDisk(loop.mid(loop.lastIndexOf('/') + 1));

    std::printf("each side of a pair: the median of %d runs, the sides in turn; ratio of the medians\n", rounds());
    std::fflush(stdout);
    for (Tree &tree : trees)
        reportTree(app, tree, root, loop.isEmpty() ? QString() : journaled, unmountable);

    if (usbDisksToo)
        reportUsbCopies(smallTree, quint64(smallBytes), usb);
    else if (only == "usb")
        std::printf("copy small usb: skipped (the modelled USB disks need root)\n");

    if (cancelToo) {
        const QString target = root + QStringLiteral("/target-cancel/");
        QDir().mkpath(target);
        reportPageCancel(smallTree, quint64(smallBytes), target);
        QDir(target).removeRecursively();
    }

    if (selected("small") || selected("choosers"))
        reportChoosers(app, root);

    if (selected("sparse"))
        reportSparse(root);
    if (!loop.isEmpty())
        unmountImage(journaled, loop);

    reportMemory(trees, baseKiB);
    std::printf("page cache %s before each timed run\n", coldCaches ? "dropped" : "not dropped");
    return 0;
}
