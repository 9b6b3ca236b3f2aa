// The copy of a large file onto a slow disk keeps in flight about what the
// disk writes in a tenth of a second, not the most it would keep on a fast
// one: a stop, which waits for what is in flight, is answered as fast on
// either.

#include "usbtestbed.h"

#include "workertesting.h"

#include "filecopythread.h"
#include "modelledusbdisk.h"
#include "platform/handles.h"
#include "writebehind.h"

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// cachestat(2), Linux 6.5: what of a file's pages are dirty or on their way
// to the disk.
struct CacheStatRange
{
    quint64 offset;
    quint64 length;
};
struct CacheStat
{
    quint64 cached, dirty, writeback, evicted, recentlyEvicted;
};
constexpr long cachestatCall = 451;

// The bytes of the open file not yet on the disk; -1 where the system
// cannot tell.
qint64 bytesInFlight(int file)
{
    CacheStatRange range{0, 0};
    CacheStat stat{};
    if (::syscall(cachestatCall, file, &range, &stat, 0) != 0)
        return -1;
    return qint64(stat.dirty + stat.writeback) * ::sysconf(_SC_PAGESIZE);
}

// 20 MB/s: a tenth of a second is 2 MB.
const ModelledUsbDisk::Model slowDisk{2, 20, false};
constexpr qint64 fileBytes = qint64(24) << 20;

} // namespace

class TestWriteBehind : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<QTemporaryDir> scratch;

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("a modelled USB disk needs root");
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        app.setBackupFolderName(QStringLiteral("-Test-"));
        const QString parent = qEnvironmentVariable("TOLVA_TEST_SCRATCH", QDir::tempPath());
        makeFolder(parent);
        scratch = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/writebehind-XXXXXX"));
        QVERIFY(scratch->isValid());
    }

    void cleanupTestCase() { scratch.reset(); }

    void slowDiskKeepsLittleInFlight()
    {
        const QString source = scratch->path() + QStringLiteral("/source");
        makeFolder(source);
        writeFile(source + QStringLiteral("/large.bin"), fileBytes, 'l');
        UsbTestbed usb;
        ModelledUsbDisk disk(scratch->path() + QStringLiteral("/disk"), 64, slowDisk);
        QVERIFY2(disk.unavailable.isEmpty(), qPrintable(disk.unavailable));
        QVERIFY(usb.addDisk(disk.device));
        const QString target = disk.mountPoint + QStringLiteral("/target/");
        makeFolder(target);
        app.setTargetPath(target);
        setSourceTable(app, {{source, quint64(fileBytes)}});
        const QString copied = target + app.nextBackupFolderName() + QStringLiteral("/source");

        // The copy's hidden file, watched from its first block to its flush.
        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.pause();
        copy.startFor(&recorder);
        QTRY_COMPARE(copiesInProgress(copied).size(), 1);
        const Platform::Handle written(::open(QFile::encodeName(copied + QLatin1Char('/') + copiesInProgress(copied).first()).constData(), O_RDONLY));
        QVERIFY(written);
        if (bytesInFlight(written.get()) < 0)
            QSKIP("this system does not tell a file's dirty pages (cachestat)");
        std::atomic<bool> done{false};
        qint64 most = 0;
        std::thread watch([&] {
            while (!done) {
                most = std::max(most, bytesInFlight(written.get()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        copy.resume();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(BackupThreadCopyDoneEvent::eventType), 1, 60000);
        done = true;
        watch.join();
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QVERIFY(contents(copied + QStringLiteral("/large.bin")) == contents(source + QStringLiteral("/large.bin")));

        // A tenth of a second of the disk, a step being written and one
        // written back, with room for a pace measured high.
        const qint64 bound = qint64(3 * 2000000 + 2 * WriteBehind::stepBytes);
        qInfo("at most %lld bytes in flight", most);
        QVERIFY2(most > 0 && most <= bound, qPrintable(QStringLiteral("%1 bytes in flight").arg(most)));
    }
};

TOLVA_WORKER_TEST_MAIN(TestWriteBehind)
#include "tst_writebehind.moc"
