// The copy engine on real trees: its events, what it copies and how, its
// error table, the flushes that make its copies durable (and what it does
// when they fail), pausing and cancelling, the sizing of the sources
// against what the copy writes, and a target volume that fills up.

#include "usbtestbed.h"

#include "workertesting.h"

#include "backuptrees.h"
#include "computesourcessizethread.h"
#include "copyflusher.h"
#include "filecopythread.h"
#include "filedata.h"
#include "flushfails.h"
#include "gatedfolder.h"
#include "links.h"
#include "loopvolumes.h"
#include "platform/handles.h"
#include "workertools.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace {

constexpr qint64 block = 8192;
const QEvent::Type copyDone = BackupThreadCopyDoneEvent::eventType;

// The folders of a backup whose bits grant group or others more than those
// of their sources, each as "name: its mode, its source's".
QStringList widerThanSource(const QString &backup, const QString &sourceRoot, const QByteArrayList &folders)
{
    QStringList wider;
    for (const QByteArray &name : folders) {
        struct stat copy, original;
        if (!statBelow(backup, name, &copy) || !statBelow(sourceRoot, name, &original))
            wider << QFile::decodeName(name) + QStringLiteral(": missing");
        else if (copy.st_mode & 077 & ~original.st_mode)
            wider << QStringLiteral("%1: %2, its source's %3")
                         .arg(QFile::decodeName(name))
                         .arg(copy.st_mode & 07777, 4, 8, QLatin1Char('0'))
                         .arg(original.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return wider;
}

// What a backup keeps of a pipe or socket: its type, permission bits and
// modification time.
QString specialLook(const QByteArray &name, const struct stat &status)
{
    return QStringLiteral("%1: %2, %3.%4")
        .arg(QFile::decodeName(name))
        .arg(status.st_mode, 6, 8, QLatin1Char('0'))
        .arg(qint64(status.st_mtim.tv_sec))
        .arg(qint64(status.st_mtim.tv_nsec));
}

// The hidden file in folder that a copy is written under until its data is
// on the disk; null when there is none.
QString copyInProgress(const QString &folder)
{
    const QStringList hidden = copiesInProgress(folder);
    return hidden.size() == 1 ? folder + QLatin1Char('/') + hidden.first() : QString();
}

// A path, or a message, with the run's own part of each temporary name as
// "*", so that tables can name such files.
QString masked(QString path)
{
    static const QRegularExpression runPart(copyRunPart().chopped(1)); // not only at the end
    return path.replace(runPart, QStringLiteral(".tolva-*"));
}

enum class Hostile {
    LinkToTarget,
    LinkToBackupFolder,
    TargetInsideSource,
    NotUtf8Names,
    PathOverPathMax,
    LongestNames,
    UnreadableFileAndFolder,
    UnreadableNotUtf8Names,
    SameLastName,
    PipeAndDevice,
    SparseFile,
    FolderModes,
};

const QString fencedMessage = QStringLiteral("Could not copy folder: It is where the backup is written");
const char journalAborts[] = "TOLVA_JOURNAL_ABORT_AFTER";
const char xfsShutsDown[] = "TOLVA_SHUTDOWN_AFTER";
const QString writeFailed = QStringLiteral("Could not write file: Input/output error");
const QString nameInDoubt = QStringLiteral("The disk may not hold the copy under its name: Input/output error");

// The disk fails at the n-th sync from now on, as the preload's variable
// says: its journal aborts (journalAborts: that sync and every flush after
// it fail), or it is an XFS that shuts down (xfsShutsDown: the syncs and
// every file's flush fail, and every folder's flush returns 0). At the end
// one flush sees the variable gone, so that the next failure counts anew.
class SyncFailure
{
public:
    SyncFailure(const char *variable, int atSync) : setting(std::in_place, variable, QByteArray::number(atSync)) {}
    ~SyncFailure()
    {
        setting.reset();
        ::fsync(-1);
    }

private:
    std::optional<ScopedEnv> setting;
};

// What a flusher driven by a test reports: its entries and its progress,
// and the hidden copies it gives up removed.
class FlusherReports : public CopyFlusher::Reports
{
public:
    QMap<QString, QString> errors;
    QList<quint64> done;

    void recordError(const QString &key, const QString &message) override { errors.insert(key, message); }
    void removeLeftover(int folder, const QByteArray &temporary, const QString &, const QString &) override
    {
        ::unlinkat(folder, temporary.constData(), 0);
    }
    void postProgress(quint64 bytes, const QString &) override { done << bytes; }
};

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestFileCopyThread : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<UsbTestbed> usb;
    LoopVolume backupVolume{QString::fromUtf8(qgetenv("TOLVA_BACKUP_VOLUME"))};
    LoopVolume smallVolume{QString::fromUtf8(qgetenv("TOLVA_COPY_VOLUME"))};
    LoopVolume exfatVolume{QString::fromUtf8(qgetenv("TOLVA_EXFAT_VOLUME"))};
    std::unique_ptr<QTemporaryDir> scratch;
    QString root, src, target;
    bool targetOnExfat = false;

    // Runs a whole copy and returns the backup folder's path.
    QString runCopy(FileCopyThread &copy, EventRecorder &recorder)
    {
        const QString folder = target + app.nextBackupFolderName();
        copy.startFor(&recorder);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 30000); }();
        copy.wait();
        return folder;
    }

    // The target on the exFAT volume, through FUSE; it goes again in
    // cleanup().
    void moveTargetToExfat()
    {
        target = exfatVolume.mountPoint + QStringLiteral("/backups/");
        makeFolder(target);
        app.setTargetPath(target);
        targetOnExfat = true;
    }

    void checkDoneIsLast(const EventRecorder &recorder)
    {
        QVERIFY(!recorder.events.isEmpty());
        QCOMPARE(recorder.events.last().type, int(copyDone));
        QCOMPARE(recorder.count(copyDone), 1);
    }

private slots:
    void initTestCase()
    {
        app.setBackupFolderName(QStringLiteral("-Test-"));
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        // The copy writes only onto external disks.
        REQUIRE_LOOP_VOLUME(backupVolume);
        usb = std::make_unique<UsbTestbed>();
        QVERIFY(usb->addDisk(backupVolume.device));
        if (smallVolume.unavailable.isEmpty())
            QVERIFY(usb->addDisk(smallVolume.device));
        if (exfatVolume.unavailable.isEmpty())
            QVERIFY(usb->addDisk(exfatVolume.device));
    }

    void cleanupTestCase() { usb.reset(); }

    void init()
    {
        scratch = std::make_unique<QTemporaryDir>(backupVolume.mountPoint + QStringLiteral("/run-XXXXXX"));
        QVERIFY(scratch->isValid());
        root = scratch->path();
        src = root + QStringLiteral("/src");
        target = root + QStringLiteral("/target/");
        makeFolder(src);
        makeFolder(target);
        makeFolder(root + QStringLiteral("/forks"));
        app.setTargetPath(target);
        SidecarForks::install(root + QStringLiteral("/forks"), {src});
        setSourceTable(app, {});
    }

    void cleanup()
    {
        if (targetOnExfat)
            QDir(target).removeRecursively();
        targetOnExfat = false;
        makeRemovable(root);
        scratch.reset();
    }

    void percentArithmetic_data()
    {
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("percent");
        const quint64 gib = quint64(1) << 30;
        QTest::newRow("truncated") << quint64(999) << quint64(1000) << 99;
        QTest::newRow("past 2 GiB") << 3 * gib << 4 * gib << 75;
        QTest::newRow("past 4 GiB, not clamped") << 5 * gib << 4 * gib << 125;
        QTest::newRow("numerator past 2^32") << 40 * gib << 80 * gib << 50;
        QTest::newRow("total not computed") << quint64(5) << ~quint64(0) << -500;
        QTest::newRow("negative total") << quint64(5) << ~quint64(1) << -250;
        QTest::newRow("product wraps") << (quint64(1) << 62) << (quint64(1) << 62) << 0;
        QTest::newRow("low 32 bits kept") << (quint64(1) << 40) << quint64(1) << 0;
        QTest::newRow("most negative over -1") << (quint64(1) << 61) << ~quint64(0) << 0;
    }

    void percentArithmetic()
    {
        QFETCH(quint64, done);
        QFETCH(quint64, total);
        QFETCH(int, percent);
        QCOMPARE(progressPercent(done, total), percent);
    }

    void blockEvents_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<EventList>("expected");
        const QString n = QStringLiteral("data.bin");
        const RecordedEvent done = plainEvent(copyDone);
        QTest::newRow("empty file, total 0") << qint64(0) << quint64(0) << EventList{done};
        QTest::newRow("empty file") << qint64(0) << quint64(10) << EventList{copyProgress(0, n), done};
        QTest::newRow("63 blocks") << 63 * block << quint64(63 * block)
                                   << EventList{copyProgress(0, n), done};
        QTest::newRow("64 blocks") << 64 * block << quint64(64 * block)
                                   << EventList{copyProgress(0, n), copyProgress(100, n), done};
        QTest::newRow("128 blocks")
            << 128 * block << quint64(128 * block)
            << EventList{copyProgress(0, n), copyProgress(50, n), copyProgress(100, n), done};
        QTest::newRow("128 blocks and a byte")
            << 128 * block + 1 << quint64(128 * block + 1)
            << EventList{copyProgress(0, n), copyProgress(49, n), copyProgress(99, n), done};
        QTest::newRow("total 0") << 64 * block << quint64(0) << EventList{done};
        QTest::newRow("total out of date")
            << 128 * block << quint64(64 * block)
            << EventList{copyProgress(0, n), copyProgress(100, n), copyProgress(200, n), done};
        QTest::newRow("total not computed")
            << 64 * block << ~quint64(0)
            << EventList{copyProgress(0, n), copyProgress(-52428800, n), done};

        // 5120 blocks: 100 times the bytes copied passes 32 bits long before the end.
        EventList many{copyProgress(0, n)};
        for (int k = 1; k <= 80; ++k)
            many << copyProgress(k * 5 / 4, n);
        many << done;
        QTest::newRow("40 MiB") << 5120 * block << quint64(5120 * block) << many;
    }

    void blockEvents()
    {
        QFETCH(qint64, size);
        QFETCH(quint64, total);
        QFETCH(EventList, expected);
        const QString file = src + QStringLiteral("/data.bin");
        writeFile(file, size);
        setSourceTable(app, {{file, total}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        QCOMPARE(recorder.events, expected);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(QFileInfo(folder + QStringLiteral("/data.bin")).size(), size);
        QVERIFY(contents(folder + QStringLiteral("/data.bin")) == contents(file));
    }

    // Every event tells the bytes on the disk by then: a file's first event
    // those of the files before it, then one event every 64 blocks of its
    // own. A file whose flush fails (the test's preload fails it for names
    // holding "flush-fails", as a disk that cannot write it would) is
    // removed and named in the table, and counts nothing.
    void eventsCountFlushedFiles_data()
    {
        QTest::addColumn<QStringList>("files"); // relative to src, in walk order
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<bool>("asSources"); // each file a source of its own, not src

        QTest::newRow("three small files")
            << QStringList{"a.bin", "b.bin", "c.bin"} << QList<qint64>{1000, 20000, 5} << false;
        QTest::newRow("64 blocks between small files")
            << QStringList{"a.bin", "b.bin", "c.bin"} << QList<qint64>{100, 64 * block, 100} << false;
        QTest::newRow("130 blocks, then more")
            << QStringList{"a.bin", "b.bin", "c.bin"} << QList<qint64>{130 * block + 7, 10, 3 * block}
            << false;
        QStringList many;
        QList<qint64> manySizes;
        for (int i = 0; i < 150; ++i) {
            many << QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            manySizes << 1 + i * 97;
        }
        QTest::newRow("150 small files") << many << manySizes << false;
        QTest::newRow("nested folders")
            << QStringList{"a.bin", "sub/b.bin", "sub/d.bin", "sub/deeper/c.bin", "z.bin"}
            << QList<qint64>{10, 2000, 40, 30000, 500} << false;

        QTest::newRow("first flush fails")
            << QStringList{"a-flush-fails.bin", "b.bin", "c.bin"} << QList<qint64>{1000, 2000, 3000}
            << false;
        QTest::newRow("flush of 64 blocks fails")
            << QStringList{"a.bin", "b-flush-fails.bin", "c.bin"} << QList<qint64>{1000, 64 * block, 3000}
            << false;
        QTest::newRow("last flush fails")
            << QStringList{"a.bin", "b.bin", "c-flush-fails.bin"} << QList<qint64>{1000, 2000, 3000}
            << false;
        QTest::newRow("write-back fails in the middle of 200 blocks")
            << QStringList{"a.bin", "b-flush-fails.bin", "c.bin"} << QList<qint64>{1000, 200 * block, 3000}
            << false;
        QStringList manyFailing = many;
        manyFailing[70] = QStringLiteral("f070-flush-fails.bin");
        manyFailing[149] = QStringLiteral("f149-flush-fails.bin");
        QTest::newRow("150 small files, two flushes fail") << manyFailing << manySizes << false;
        QTest::newRow("flush fails in a nested folder")
            << QStringList{"a.bin", "sub/b.bin", "sub/d.bin", "sub/deeper/c-flush-fails.bin", "z.bin"}
            << QList<qint64>{10, 2000, 40, 30000, 500} << false;
        QTest::newRow("flush of a source file fails")
            << QStringList{"x.bin", "y-flush-fails.bin", "z.bin"} << QList<qint64>{300, 400, 500} << true;
    }

    void eventsCountFlushedFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<qint64>, sizes);
        QFETCH(bool, asSources);
        const auto failing = [](const QString &file) {
            return file.contains(QLatin1String("flush-fails"));
        };
        if (std::any_of(files.cbegin(), files.cend(), failing))
            REQUIRE_FLUSHFAILS();

        QMap<QString, quint64> table;
        quint64 total = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString path = src + QLatin1Char('/') + files[i];
            makeFolder(QFileInfo(path).path());
            writeFile(path, sizes[i], char('a' + i % 20));
            total += quint64(sizes[i]);
            if (asSources)
                table.insert(path, quint64(sizes[i]));
        }
        if (!asSources)
            table.insert(src, total);
        setSourceTable(app, table);

        EventList expected;
        QMap<QString, QString> errors;
        quint64 counted = 0;
        // A failed file is taken back from the count, but the events hold
        // at the most they told.
        quint64 shown = 0;
        const auto percentAt = [&](quint64 done) {
            shown = std::max(shown, done);
            return progressPercent(shown, total);
        };
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString name = QFileInfo(files[i]).fileName();
            expected << copyProgress(percentAt(counted), name);
            qint64 blocks = (sizes[i] + block - 1) / block;
            // A failing copy stops where it first waits for its write-back:
            // two steps in, at the smallest window a run starts with.
            if (failing(files[i]))
                blocks = qMin(blocks, qint64(2 * WriteBehind::stepBytes) / block - 1);
            for (qint64 k = 64; k <= blocks; k += 64)
                expected << copyProgress(percentAt(counted + quint64(k * block)), name);
            if (failing(files[i]))
                errors.insert(src + QLatin1Char('/') + files[i],
                              QStringLiteral("Could not write file: Input/output error"));
            else
                counted += quint64(sizes[i]);
        }
        expected << plainEvent(copyDone);

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        QCOMPARE(recorder.events, expected);
        QCOMPARE(app.copyErrors(), errors);
        const QString copied = asSources ? folder : folder + QStringLiteral("/src");
        for (const QString &file : std::as_const(files)) {
            const QString to = copied + QLatin1Char('/') + (asSources ? QFileInfo(file).fileName() : file);
            if (failing(file))
                QVERIFY2(!QFileInfo::exists(to), qPrintable(to));
            else
                QVERIFY2(contents(to) == contents(src + QLatin1Char('/') + file), qPrintable(to));
        }
    }

    // Faults of the disk while the copies are flushed, through the test's
    // preload: flushes that fail (names holding "flush-fails"), copies that
    // cannot be removed (names holding "remove-fails"), a slow flush, a
    // cancel while many copies wait for theirs, and a file system that can
    // only link and unlink. Every file is flushed under its hidden temporary
    // name and named only afterwards.
    void flushFaults_data()
    {
        QTest::addColumn<QStringList>("entries"); // below src: "name" file, "name/" folder, "name@text" link
        QTest::addColumn<int>("flushDelayMs");
        QTest::addColumn<bool>("cancelWhileFlushing");
        QTest::addColumn<QStringList>("errors"); // path below the test's folder ("backup": the new one), message
        QTest::addColumn<QStringList>("copied"); // the backup's tree
        QTest::addColumn<QByteArrayList>("switches"); // the preload's

        QTest::newRow("file flush fails")
            << QStringList{"a.bin", "b-flush-fails.bin", "c.bin"} << 0 << false
            << QStringList{"src/b-flush-fails.bin", writeFailed}
            << QStringList{"src", "src/a.bin", "src/c.bin"} << QByteArrayList();
        QTest::newRow("folder flush fails")
            << QStringList{"a-flush-fails/", "a-flush-fails/x.bin", "a-flush-fails/y/", "a-flush-fails/y/z.bin",
                           "b.bin"}
            << 0 << false
            // Every sync fails while the folder is open: no name made
            // meanwhile is sure to be on the disk.
            << QStringList{"src/a-flush-fails", writeFailed, "src/a-flush-fails/x.bin", nameInDoubt,
                           "src/a-flush-fails/y/z.bin", nameInDoubt, "src/b.bin", nameInDoubt}
            << QStringList{"src", "src/a-flush-fails", "src/a-flush-fails/x.bin", "src/a-flush-fails/y",
                           "src/a-flush-fails/y/z.bin", "src/b.bin"}
            << QByteArrayList();
        // The hidden copy that stays is told in the file's own entry.
        QTest::newRow("failed copy cannot be removed")
            << QStringList{"a-flush-fails-remove-fails.bin", "b.bin"} << 0 << false
            << QStringList{"src/a-flush-fails-remove-fails.bin",
                           writeFailed + "\nIts hidden copy {backup}/src/.a-flush-fails-remove-fails.bin.tolva-* "
                                         "could not be removed: Read-only file system"}
            << QStringList{"src", "src/.a-flush-fails-remove-fails.bin.tolva-*", "src/b.bin"}
            << QByteArrayList();
        QTest::newRow("link to the source's parent")
            << QStringList{"a.bin", "up@.."} << 0 << false
            << QStringList{"src/up", "Could not copy folder: It would copy a folder into itself"}
            << QStringList{"src", "src/a.bin"} << QByteArrayList();
        QStringList many;
        QStringList someCopied{"src"};
        for (int i = 0; i < 200; ++i) {
            many << QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            if (i < 10)
                someCopied << QStringLiteral("src/") + many.last();
        }
        QTest::newRow("slow flush")
            << many.mid(0, 10) << 20 << false << QStringList() << someCopied << QByteArrayList();
        QTest::newRow("cancel during slow flushes")
            << many << 100 << true << QStringList() << QStringList() << QByteArrayList();
        // The copy has its name; the hidden one it was written under stays.
        QTest::newRow("hidden name left by a link and unlink")
            << QStringList{"a-remove-fails.bin", "b.bin"} << 0 << false
            << QStringList{"src/a-remove-fails.bin",
                           "Its hidden copy {backup}/src/.a-remove-fails.bin.tolva-* could not be removed: "
                           "Read-only file system"}
            << QStringList{"src", "src/.a-remove-fails.bin.tolva-*", "src/a-remove-fails.bin", "src/b.bin"}
            << QByteArrayList{"TOLVA_NO_RENAME2"};
    }

    void flushFaults()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, flushDelayMs);
        QFETCH(bool, cancelWhileFlushing);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, copied);
        QFETCH(QByteArrayList, switches);
        REQUIRE_FLUSHFAILS();
        makeTree(src, entries, 1000);
        setSourceTable(app, {{src, 100000}});
        const QString before = tree(target).join(QLatin1Char(','));
        const QString backup = target + app.nextBackupFolderName();

        FlushLog flushes(root + QStringLiteral("/flushes.log"));
        const ScopedEnv removeFails("TOLVA_REMOVE_FAILS", "1");
        const ScopedEnv flushDelay("TOLVA_FLUSH_DELAY_MS", QByteArray::number(flushDelayMs));
        const ScopedSwitches switchedOn(switches);
        EventRecorder recorder;
        FileCopyThread copy(app);
        if (cancelWhileFlushing) {
            copy.startFor(&recorder);
            // Many copies written ahead wait for their flush, one of them under way.
            QTRY_VERIFY_WITH_TIMEOUT(copiesInProgress(backup + QStringLiteral("/src")).size() >= 20, 30000);
            QVERIFY(!flushes.lines().isEmpty());
            const qsizetype flushedBeforeStop = flushes.lines().size();
            copy.cancel();
            // The copies not counted yet are removed, not flushed.
            QVERIFY2(flushes.lines().size() - flushedBeforeStop <= 2,
                     qPrintable(QString::number(flushes.lines().size() - flushedBeforeStop)));
            QCOMPARE(tree(target).join(QLatin1Char(',')), before);
            QTRY_COMPARE(recorder.count(copyDone), 1);
        } else {
            QCOMPARE(runCopy(copy, recorder), backup);
            checkDoneIsLast(recorder);
            QStringList shown;
            for (const QString &name : tree(backup))
                shown << masked(name);
            QCOMPARE(shown, copied);
            QMap<QString, QString> expected;
            for (qsizetype i = 0; i + 1 < errors.size(); i += 2) {
                const QString &key = errors[i];
                expected.insert(key.startsWith(QLatin1String("backup/")) ? backup + key.mid(6)
                                : key.startsWith(QLatin1Char('/'))      ? key
                                                                        : root + QLatin1Char('/') + key,
                                QString(errors[i + 1]).replace(QLatin1String("{backup}"), backup));
            }
            QMap<QString, QString> recorded;
            for (auto it = app.copyErrors().cbegin(); it != app.copyErrors().cend(); ++it)
                recorded.insert(masked(it.key()), masked(it.value()));
            QCOMPARE(recorded, expected);
        }

        // Each file's data reached the disk under a hidden name of its own.
        const QStringList flushed = flushes.filesFlushedBelow(backup);
        for (const QString &name : flushed)
            QVERIFY2(isCopyInProgress(name), qPrintable(name));
        QVERIFY(!flushed.isEmpty());
    }

    // Each file system gets the flushes that keep its copies: one sync of
    // the whole disk and one flush of a file or folder for a batch of files
    // where that makes them durable (ext4), a flush of each file and each
    // folder elsewhere (FUSE, as exfat-fuse is). A file whose flush fails is
    // an entry of its own either way; where the batch's sync fails, each
    // file gets a flush of its own, so that only the failing one is
    // reported, whoever made the sync fail.
    void flushRoads_data()
    {
        QTest::addColumn<bool>("onFuse");
        QTest::addColumn<QStringList>("entries"); // below src, as in flushFaults
        QTest::addColumn<QByteArrayList>("switches"); // the preload's
        QTest::addColumn<QString>("failing"); // the one file reported, or none
        QTest::addColumn<bool>("eachFlushed"); // each file flushed on its own

        const QStringList tree{"a.bin", "sub/", "sub/b.bin", "sub/c.bin", "d.bin"};
        const QStringList threeFiles{"a.bin", "b-flush-fails.bin", "c.bin"};
        QStringList many;
        for (int folder = 0; folder < 3; ++folder) {
            many << QStringLiteral("d%1/").arg(folder);
            for (int i = 0; i < 100; ++i)
                many << QStringLiteral("d%1/f%2.bin").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
        }
        QTest::newRow("ext4, one sync for a batch") << false << many << QByteArrayList() << QString() << false;
        QTest::newRow("ext4, a file's write-back fails")
            << false << threeFiles << QByteArrayList() << QStringLiteral("b-flush-fails.bin") << false;
        QTest::newRow("ext4, the sync fails on a file's metadata")
            << false << QStringList{"a.bin", "b-commit-fails.bin", "c.bin"} << QByteArrayList()
            << QStringLiteral("b-commit-fails.bin") << true;
        QTest::newRow("ext4, the sync fails on another program's write")
            << false << tree << QByteArrayList{"TOLVA_SYNCFS_FAILS"} << QString() << true;
        QTest::newRow("FUSE, a flush for each file") << true << tree << QByteArrayList() << QString() << true;
        QTest::newRow("FUSE, a file's flush fails")
            << true << threeFiles << QByteArrayList() << QStringLiteral("b-flush-fails.bin") << true;
    }

    void flushRoads()
    {
        QFETCH(bool, onFuse);
        QFETCH(QStringList, entries);
        QFETCH(QByteArrayList, switches);
        QFETCH(QString, failing);
        QFETCH(bool, eachFlushed);
        REQUIRE_FLUSHFAILS();
        if (onFuse) {
            REQUIRE_LOOP_VOLUME(exfatVolume);
            moveTargetToExfat();
        }
        makeTree(src, entries, 1000);
        const QStringList files = entries.filter(QRegularExpression(QStringLiteral("[^/]$")));
        setSourceTable(app, {{src, quint64(files.size()) * 1000}});
        const QString backup = target + app.nextBackupFolderName();
        FlushLog flushes(root + QStringLiteral("/flushes.log"));
        const ScopedSwitches switchedOn(switches);

        EventRecorder recorder;
        FileCopyThread copy(app);
        QCOMPARE(runCopy(copy, recorder), backup);
        checkDoneIsLast(recorder);
        QMap<QString, QString> errors;
        if (!failing.isEmpty())
            errors.insert(src + QLatin1Char('/') + failing, QStringLiteral("Could not write file: Input/output error"));
        QCOMPARE(app.copyErrors(), errors);
        QStringList expected{QStringLiteral("src")};
        for (const QString &entry : std::as_const(entries)) {
            if (entry != failing)
                expected << QStringLiteral("src/") + QString(entry).remove(QRegularExpression(QStringLiteral("/$")));
        }
        QStringList copied = tree(backup);
        std::sort(expected.begin(), expected.end());
        std::sort(copied.begin(), copied.end());
        QCOMPARE(copied, expected);
        for (const QString &file : files) {
            if (file != failing)
                QVERIFY2(contents(backup + QStringLiteral("/src/") + file) == contents(src + QLatin1Char('/') + file),
                         qPrintable(file));
        }

        // A file is flushed only under its hidden name.
        const QStringList flushed = flushes.filesFlushedBelow(backup);
        for (const QString &name : flushed)
            QVERIFY2(masked(name).endsWith(QLatin1String(".tolva-*")), qPrintable(name));
        const int fileFlushes = int(flushed.size());
        const int syncs = int(flushes.lines().filter(QRegularExpression(QStringLiteral("^s "))).size());
        const int fileCount = int(files.size());
        // The folders of the copy, src and those below it; not the backup
        // folder, which the run flushes itself at its end.
        const QRegularExpression copiedFolder(QStringLiteral("^d ")
                                              + QRegularExpression::escape(backup + QLatin1Char('/')));
        const int folderFlushes = int(flushes.lines().filter(copiedFolder).size());
        const int folderCount = 1 + int(entries.filter(QRegularExpression(QStringLiteral("/$"))).size());
        if (onFuse) {
            QCOMPARE(syncs, 0);
            QCOMPARE(fileFlushes, fileCount);
            // Each folder once all its entries have their names.
            QCOMPARE(folderFlushes, folderCount);
            return;
        }
        // One sync for the files, one for the folders they went into.
        QVERIFY2(syncs >= 1 && syncs <= 2, qPrintable(QString::number(syncs)));
        // On a failed sync each file's own flush after its write-back.
        if (eachFlushed) {
            QVERIFY2(fileFlushes >= 2 * fileCount, qPrintable(QString::number(fileFlushes)));
            return;
        }
        // Each file's write-back once, and with each sync one flush of a
        // file or a folder: on FAT and exFAT that flush is what sends the
        // disk its cache flush.
        const int writeBacks = int(QSet<QString>(flushed.cbegin(), flushed.cend()).size());
        QCOMPARE(writeBacks, fileCount);
        QCOMPARE(fileFlushes - writeBacks + folderFlushes, syncs);
    }

    // A name is on the disk only with the next sync, or with its folder's
    // flush where each file is flushed on its own. Once a sync has failed,
    // every entry named since the last good sync (files, links, pipes, a
    // file with a resource fork) is an entry of its own, under its source
    // path: no later flush of its
    // folder proves it, since a shut-down XFS answers those with success.
    // An aborted journal fails every flush after it, so that nothing of the
    // run stays; a shut-down XFS fails those of files; on FUSE a folder
    // whose flush fails takes only the names made in it along. A file taken
    // back whose hidden copy cannot be removed is still one entry.
    void failedSyncsReportNames_data()
    {
        QTest::addColumn<bool>("onFuse");
        QTest::addColumn<QStringList>("entries"); // below src, as in flushFaults
        QTest::addColumn<QByteArray>("failure"); // the preload's variable, or none
        QTest::addColumn<int>("failsAt"); // that sync of the run
        QTest::addColumn<QStringList>("reported"); // below the test's folder ("backup": the new one)

        // The file with a fork first: it is named before the first sync.
        const QStringList tree{"0forked+", "a.bin", "sub/", "sub/b.bin", "sub/c.bin", "sub/link@b.bin",
                               "sub/deeper/", "sub/deeper/d.bin", "e-remove-fails.bin", "pipe|"};
        QStringList files, named, folders{"src"};
        for (const QString &entry : tree) {
            const QString path = QStringLiteral("src/") + QString(entry).remove(QRegularExpression(QStringLiteral("[/|+]$|@.*")));
            if (entry.endsWith(QLatin1Char('/')))
                folders << path;
            else if (entry.contains(QRegularExpression(QStringLiteral("[@|+]"))))
                named << path; // by the walk itself
            else
                files << path;
        }
        const QStringList around{"backup", "target"};
        QTest::newRow("ext4, the journal aborts at the first sync")
            << false << tree << QByteArray(journalAborts) << 1 << files + named + folders + around;
        QTest::newRow("ext4, the journal aborts at the second sync")
            << false << tree << QByteArray(journalAborts) << 2 << files + folders + around;
        QTest::newRow("XFS, shut down at the first sync")
            << false << tree << QByteArray(xfsShutsDown) << 1 << files + named;
        QTest::newRow("XFS, shut down at the second sync") << false << tree << QByteArray(xfsShutsDown) << 2 << files;
        QTest::newRow("FUSE, a folder's flush fails")
            << true
            << QStringList{"a.bin", "keep/", "keep/b.bin", "x-flush-fails/", "x-flush-fails/c.bin",
                           "x-flush-fails/d.bin", "x-flush-fails/inner/", "x-flush-fails/inner/e.bin"}
            << QByteArray() << 0 << QStringList{"src/x-flush-fails", "src/x-flush-fails/c.bin", "src/x-flush-fails/d.bin"};
    }

    void failedSyncsReportNames()
    {
        QFETCH(bool, onFuse);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, failure);
        QFETCH(int, failsAt);
        QFETCH(QStringList, reported);
        REQUIRE_FLUSHFAILS();
        if (onFuse) {
            REQUIRE_LOOP_VOLUME(exfatVolume);
            moveTargetToExfat();
        }
        SidecarForks::roots() << QDir::cleanPath(target);
        makeTree(src, entries, 1000);
        setSourceTable(app, {{src, 100000}});
        const QString backup = target + app.nextBackupFolderName();

        const ScopedEnv removeFails("TOLVA_REMOVE_FAILS", "1");
        std::optional<SyncFailure> failing;
        if (!failure.isEmpty())
            failing.emplace(failure.constData(), failsAt);
        EventRecorder recorder;
        FileCopyThread copy(app);
        QCOMPARE(runCopy(copy, recorder), backup);
        failing.reset();
        checkDoneIsLast(recorder);
        QStringList keys;
        for (auto it = app.copyErrors().cbegin(); it != app.copyErrors().cend(); ++it) {
            const QString &key = it.key();
            keys << (key == backup ? QStringLiteral("backup") : QString(key).remove(0, root.size() + 1));
            // A name in doubt, or a file, folder or hidden copy not written.
            const QString message = masked(it.value());
            const QString hiddenStays = QStringLiteral("\nIts hidden copy %1/%2.tolva-* could not be removed: "
                                                       "Read-only file system")
                                            .arg(QFileInfo(backup + key.mid(root.size())).path(),
                                                 QLatin1Char('.') + QFileInfo(key).fileName());
            QVERIFY2(message == nameInDoubt || message == writeFailed || message == writeFailed + hiddenStays,
                     qPrintable(key + QStringLiteral(": ") + message));
        }
        std::sort(keys.begin(), keys.end());
        std::sort(reported.begin(), reported.end());
        QCOMPARE(keys, reported);
        // The others are whole under their names.
        for (const QString &entry : std::as_const(entries)) {
            if (entry.contains(QRegularExpression(QStringLiteral("[@/|+]$|@"))) || reported.contains(QStringLiteral("src/") + entry))
                continue;
            QVERIFY2(contents(backup + QStringLiteral("/src/") + entry) == contents(src + QLatin1Char('/') + entry),
                     qPrintable(entry));
        }
    }

    // The flusher on its own, one batch at a time (a drain() ends each),
    // with the disk failing at the sync after the last batch given, as an
    // aborted journal and a shut-down XFS do: the names made before the
    // last good sync stay and are not reported; each one made since is (a
    // link that the walk made as well as a file), whatever a flush of its
    // folder answers afterwards, and the files of the batch whose sync
    // failed are removed. The progress never moves back meanwhile.
    void failedSyncAfterBatches_data()
    {
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<QList<QStringList>>("batches"); // "name@": a link the walk made
        QTest::addColumn<int>("failsAt"); // the batch whose sync fails; batches.size(): the last sync
        QTest::addColumn<QStringList>("inDoubt");
        QTest::addColumn<QStringList>("removed");

        const QList<QStringList> three{{"a1", "a2", "a3@"}, {"b1", "b2", "b3@"}, {"c1", "c2", "c3@"}};
        for (const char *failure : {journalAborts, xfsShutsDown}) {
            const char *disk = failure == journalAborts ? "journal aborts" : "XFS shuts down";
            QTest::addRow("%s at the next batch's sync", disk)
                << QByteArray(failure) << three << 2 << QStringList{"b1", "b2", "c3"} << QStringList{"c1", "c2"};
            QTest::addRow("%s at the sync at the end", disk)
                << QByteArray(failure) << three.mid(0, 2) << 2 << QStringList{"b1", "b2"} << QStringList();
        }
    }

    void failedSyncAfterBatches()
    {
        QFETCH(QByteArray, failure);
        QFETCH(QList<QStringList>, batches);
        QFETCH(int, failsAt);
        QFETCH(QStringList, inDoubt);
        QFETCH(QStringList, removed);
        REQUIRE_FLUSHFAILS();
        const QString path = root + QStringLiteral("/named");
        makeFolder(path);
        const auto folder = std::make_shared<const Platform::Handle>(
            Platform::openFolder(AT_FDCWD, QFile::encodeName(path), false));
        QVERIFY(*folder);
        QVERIFY(Platform::fileSystemSyncIsDurable(folder->get())); // one sync for each batch

        FlusherReports reports;
        const std::atomic<bool> stop{false};
        CopyFlusher flusher(reports, stop);
        flusher.start(folder->get());
        std::optional<SyncFailure> failing;
        for (qsizetype i = 0; i <= batches.size(); ++i) {
            if (i == failsAt)
                failing.emplace(failure.constData(), 1);
            if (i == batches.size())
                break;
            for (const QString &entry : std::as_const(batches[i])) {
                const QByteArray name = QFile::encodeName(QString(entry).remove(QLatin1Char('@')));
                if (entry.endsWith(QLatin1Char('@'))) {
                    QCOMPARE(::symlinkat("a1", folder->get(), name.constData()), 0);
                    flusher.named(folder, QStringLiteral("src/") + QFile::decodeName(name));
                    continue;
                }
                const QByteArray temporary = '.' + name + ".part";
                Platform::Handle output = Platform::createFile(folder->get(), temporary);
                QVERIFY(output);
                const QByteArray data = name.repeated(100);
                QVERIFY(writeAll(output.get(), data.constData(), size_t(data.size())));
                flusher.file({std::move(output), folder, temporary, name, path + QLatin1Char('/') + entry},
                             QStringLiteral("src/") + entry, quint64(data.size()));
            }
            // The batch's files are written back by this event, and
            // counted or taken back by the next.
            flusher.progress(0, QString());
            flusher.drain();
            flusher.progress(0, QString());
        }
        flusher.finish();
        failing.reset();

        QMap<QString, QString> expected;
        for (const QString &name : std::as_const(inDoubt))
            expected.insert(QStringLiteral("src/") + name, nameInDoubt);
        for (const QString &name : std::as_const(removed))
            expected.insert(QStringLiteral("src/") + name, writeFailed);
        QCOMPARE(reports.errors, expected);
        for (const QStringList &batch : std::as_const(batches)) {
            for (const QString &name : batch) {
                if (!name.endsWith(QLatin1Char('@')) && !removed.contains(name))
                    QVERIFY2(contents(path + QLatin1Char('/') + name) == name.toUtf8().repeated(100), qPrintable(name));
            }
        }
        QStringList shown;
        for (const quint64 bytes : std::as_const(reports.done))
            shown << QString::number(bytes);
        QVERIFY(!shown.isEmpty());
        QVERIFY2(std::is_sorted(reports.done.cbegin(), reports.done.cend()), qPrintable(shown.join(QLatin1Char(' '))));
    }

    // The events go on while a batch waits for its sync; its files take
    // their names only once the sync is done.
    void eventsDoNotWaitForSync()
    {
        REQUIRE_FLUSHFAILS();
        const qint64 mib = qint64(1) << 20;
        QStringList names;
        for (int i = 1; i <= 8; ++i) {
            names << QStringLiteral("f%1.bin").arg(i);
            writeFile(src + QLatin1Char('/') + names.last(), mib, char('a' + i));
        }
        setSourceTable(app, {{src, quint64(8 * mib)}});
        const QString copied = target + app.nextBackupFolderName() + QStringLiteral("/src");
        const ScopedEnv slowSync("TOLVA_SYNCFS_DELAY_MS", "2000");

        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.startFor(&recorder);
        const auto started = [&] {
            QStringList shown;
            for (const RecordedEvent &event : std::as_const(recorder.events))
                shown << event.fileName;
            return shown;
        };
        // The first files fill a batch; the others are written back and
        // shown while it waits for its sync.
        QTRY_VERIFY_WITH_TIMEOUT(started().contains(names.last()), 1500);
        QCOMPARE(copiesInProgress(copied).size(), names.size());
        QVERIFY(!QFileInfo::exists(copied + QLatin1Char('/') + names.first()));

        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 30000);
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(tree(copied), names);
        for (const QString &name : std::as_const(names))
            QVERIFY(contents(copied + QLatin1Char('/') + name) == contents(src + QLatin1Char('/') + name));
    }

    // While a slow disk holds every flush, the walk writes ahead only as
    // many copies as the flusher lets wait, each holding a descriptor: not
    // one per file until "Too many open files".
    void writeAheadIsBounded()
    {
        REQUIRE_FLUSHFAILS();
        const int bound = CopyFlusher::mostFilesWaiting;
        const int files = 3 * bound;
        for (int i = 0; i < files; ++i)
            writeFile(src + QStringLiteral("/f%1.bin").arg(i, 4, 10, QLatin1Char('0')), 100);
        setSourceTable(app, {{src, quint64(files) * 100}});
        const QString copied = target + app.nextBackupFolderName() + QStringLiteral("/src");
        // The copies waiting, and the one the walk holds until it may hand it over.
        const auto openCopies = [&] {
            const Descriptors open = openDescriptors();
            return std::count_if(open.cbegin(), open.cend(), [&](const QString &path) {
                return path.startsWith(copied + QLatin1Char('/'));
            });
        };

        const QString gate = root + QStringLiteral("/flush-gate");
        writeFile(gate, 0);
        const ScopedEnv held("TOLVA_FLUSH_GATE", QFile::encodeName(gate));
        EventRecorder recorder;
        FileCopyThread copy(app);
        const auto openGate = qScopeGuard([&] { QFile::remove(gate); }); // before the thread ends
        copy.startFor(&recorder);
        QTRY_VERIFY_WITH_TIMEOUT(openCopies() >= bound, 10000);
        // Given the time to write many more, the walk does not.
        QVERIFY2(!QTest::qWaitFor([&] { return openCopies() > bound + 1; }, 1000),
                 qPrintable(QString::number(openCopies())));
        QVERIFY(copiesInProgress(copied).size() <= bound + 1);

        QVERIFY(QFile::remove(gate));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 30000);
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(tree(copied).size(), files);
        QCOMPARE(openCopies(), 0);
    }

    void copiesTree()
    {
        // src/a.txt, src/sub/b.bin, links of every kind, an alias file.
        const QString outside = root + QStringLiteral("/outside");
        makeFolder(outside);
        writeFile(outside + QStringLiteral("/o.txt"), 10, 'o');
        makeFolder(src + QStringLiteral("/sub"));
        writeFile(src + QStringLiteral("/a.txt"), 1000);
        writeFile(src + QStringLiteral("/sub/b.bin"), 3 * block + 5, 'b');
        writeFile(src + QStringLiteral("/.hidden"), 7, 'h');
        makeLink(QStringLiteral("a.txt"), src + QStringLiteral("/link-file"));
        makeLink(QStringLiteral("../outside"), src + QStringLiteral("/link-dir"));
        makeLink(QStringLiteral("missing"), src + QStringLiteral("/broken"));
        makeLink(QStringLiteral("."), src + QStringLiteral("/self"));
        makeLink(QStringLiteral(".."), src + QStringLiteral("/sub/back"));
        writeFile(root + QStringLiteral("/aliased"), 20, 'z');
        QByteArray aliasInfo(32, '\0');
        aliasInfo[8] = char(0x80);
        QVERIFY(Platform::writeFinderInfo(root + QStringLiteral("/aliased"), aliasInfo));
        makeLink(root + QStringLiteral("/aliased"), src + QStringLiteral("/alias"));

        const QByteArray a = QFile::encodeName(src + QStringLiteral("/a.txt"));
        QCOMPARE(::chmod(a.constData(), 0640), 0);
        const struct timespec times[2] = {{1000000000, 0}, {1000000123, 456}};
        QCOMPARE(::utimensat(AT_FDCWD, a.constData(), times, 0), 0);
        // Links have times of their own, beside those of what they lead to.
        const struct timespec linkTimes[2] = {{1100000000, 0}, {1100000042, 789}};
        for (const char *link : {"/link-file", "/broken"}) {
            const QByteArray path = QFile::encodeName(src + QLatin1String(link));
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
        }

        // A top-level link to a file is copied as the file it leads to.
        writeFile(root + QStringLiteral("/top-real"), 30, 't');
        makeLink(root + QStringLiteral("/top-real"), root + QStringLiteral("/top"));

        setSourceTable(app, {{src, 5000}, {root + QStringLiteral("/top"), 30}});
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));

        QCOMPARE(tree(folder),
                 QStringList({QStringLiteral("src"), QStringLiteral("src/.hidden"),
                              QStringLiteral("src/a.txt"), QStringLiteral("src/alias"),
                              QStringLiteral("src/broken@"), QStringLiteral("src/link-dir"),
                              QStringLiteral("src/link-dir/o.txt"), QStringLiteral("src/link-file@"),
                              QStringLiteral("src/self@"), QStringLiteral("src/sub"),
                              QStringLiteral("src/sub/b.bin"), QStringLiteral("src/sub/back@"),
                              QStringLiteral("top")}));
        const QString copied = folder + QStringLiteral("/src");
        // Links that lead nowhere or back up the way stay links.
        QCOMPARE(symbolicLinkText(copied + QStringLiteral("/broken")), QStringLiteral("missing"));
        QCOMPARE(symbolicLinkText(copied + QStringLiteral("/sub/back")), QStringLiteral(".."));
        QCOMPARE(symbolicLinkText(copied + QStringLiteral("/link-file")), QStringLiteral("a.txt"));
        QVERIFY(contents(copied + QStringLiteral("/sub/b.bin")) == contents(src + QStringLiteral("/sub/b.bin")));
        QVERIFY(contents(copied + QStringLiteral("/link-dir/o.txt")) == contents(outside + QStringLiteral("/o.txt")));
        QVERIFY(contents(copied + QStringLiteral("/alias")) == contents(root + QStringLiteral("/aliased")));
        QVERIFY(contents(folder + QStringLiteral("/top")) == contents(root + QStringLiteral("/top-real")));

        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(copied + QStringLiteral("/a.txt")).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
        QCOMPARE(qint64(status.st_mtim.tv_sec), qint64(1000000123));
        QCOMPARE(qint64(status.st_mtim.tv_nsec), qint64(456));
        for (const char *link : {"/link-file", "/broken"}) {
            QCOMPARE(::lstat(QFile::encodeName(copied + QLatin1String(link)).constData(), &status), 0);
            QCOMPARE(qint64(status.st_mtim.tv_sec), qint64(1100000042));
            QCOMPARE(qint64(status.st_mtim.tv_nsec), qint64(789));
        }

        // Events name each file at its start, in walk order.
        QStringList started;
        for (const RecordedEvent &event : recorder.events) {
            if (event.type == BackupThreadCopyAdvanceEvent::eventType)
                started << event.fileName;
        }
        QCOMPARE(started, QStringList({QStringLiteral(".hidden"), QStringLiteral("a.txt"),
                                       QStringLiteral("alias"), QStringLiteral("o.txt"),
                                       QStringLiteral("b.bin"), QStringLiteral("top")}));
    }

    void missingSource()
    {
        writeFile(src + QStringLiteral("/kept"), 100);
        const QString missing = root + QStringLiteral("/gone");
        setSourceTable(app, {{missing, SourceSize::notComputed}, {src, 100}});
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{{missing, QStringLiteral("Source folder moved or inexistant.")}}));
        QCOMPARE(tree(folder), QStringList({QStringLiteral("src"), QStringLiteral("src/kept")}));
    }

    // A copy whose name is taken in the backup is an entry and never
    // replaces what holds the name: where the file system cannot rename
    // without replacing, or cannot link either (through the test's
    // preload), and on exFAT, which does not tell "Dup.txt" from "dup.txt".
    void nameClashes_data()
    {
        QTest::addColumn<bool>("onExfat");
        QTest::addColumn<QByteArrayList>("switches"); // the preload's
        QTest::addColumn<QString>("secondName");
        const QString same = QStringLiteral("Dup.txt");
        QTest::newRow("rename without replacing") << false << QByteArrayList() << same;
        QTest::newRow("no rename without replacing") << false << QByteArrayList{"TOLVA_NO_RENAME2"} << same;
        QTest::newRow("neither that nor links")
            << false << QByteArrayList{"TOLVA_NO_RENAME2", "TOLVA_NO_LINK"} << same;
        QTest::newRow("exFAT, names that differ in case") << true << QByteArrayList() << QStringLiteral("dup.txt");
    }

    void nameClashes()
    {
        QFETCH(bool, onExfat);
        QFETCH(QByteArrayList, switches);
        QFETCH(QString, secondName);
        if (!switches.isEmpty())
            REQUIRE_FLUSHFAILS();
        if (onExfat) {
            REQUIRE_LOOP_VOLUME(exfatVolume);
            moveTargetToExfat();
        }
        const QString first = root + QStringLiteral("/x/Dup.txt");
        const QString second = root + QStringLiteral("/y/") + secondName;
        makeFolder(root + QStringLiteral("/x"));
        makeFolder(root + QStringLiteral("/y"));
        writeFile(first, 10, 'x');
        writeFile(second, 20, 'y');
        writeFile(src + QStringLiteral("/a.txt"), 30, 'a');
        setSourceTable(app, {{first, 10}, {second, 20}, {src, 30}});
        const ScopedSwitches switchedOn(switches);

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{{second, QStringLiteral("Could not open file for writing: File exists")}}));
        QCOMPARE(tree(folder), (QStringList{QStringLiteral("Dup.txt"), QStringLiteral("src"),
                                            QStringLiteral("src/a.txt")}));
        QVERIFY(contents(folder + QStringLiteral("/Dup.txt")) == contents(first));
        QVERIFY(contents(folder + QStringLiteral("/src/a.txt")) == contents(src + QStringLiteral("/a.txt")));
    }

    void linkRefusedByTheTarget()
    {
        // A stick formatted exFAT cannot hold a symbolic link: the link is
        // an error of the run, never a silent gap in the backup.
        REQUIRE_LOOP_VOLUME(exfatVolume);
        writeFile(src + QStringLiteral("/kept"), 100);
        makeLink(QStringLiteral("kept"), src + QStringLiteral("/latest"));
        setSourceTable(app, {{src, 100}});
        const QString stick = exfatVolume.mountPoint + QStringLiteral("/backups/");
        makeFolder(stick);
        target = stick;
        app.setTargetPath(target);

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        const QString link = src + QStringLiteral("/latest");
        QCOMPARE(app.copyErrors().keys(), QStringList{link});
        QVERIFY2(app.copyErrors().value(link).startsWith(QLatin1String("Could not create symbolic link: ")),
                 qPrintable(app.copyErrors().value(link)));
        QCOMPARE(QFileInfo(folder + QStringLiteral("/src/kept")).size(), qint64(100));
        QVERIFY(!QFileInfo(folder + QStringLiteral("/src/latest")).exists());
        QVERIFY(QDir(stick).removeRecursively());
    }

    void targetNotAvailable_data()
    {
        QTest::addColumn<bool>("onInternalDisk");
        QTest::newRow("target vanished") << false;
        // Also what a mount folder left behind by its disk is.
        QTest::newRow("target on the internal disk") << true;
    }

    void targetNotAvailable()
    {
        QFETCH(bool, onInternalDisk);
        writeFile(src + QStringLiteral("/kept"), 100);
        setSourceTable(app, {{src, 100}});
        QTemporaryDir internal;
        if (onInternalDisk) {
            target = internal.path() + QStringLiteral("/target/");
            makeFolder(target);
            app.setTargetPath(target);
        } else {
            QVERIFY(QDir(target).removeRecursively());
        }
        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.startFor(&recorder);
        QTRY_COMPARE(recorder.count(copyDone), 1);
        copy.cancel();
        QCOMPARE(recorder.events, EventList{plainEvent(copyDone)});
        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{{QDir::cleanPath(target),
                                          QStringLiteral("Target folder is not available")}}));
        QCOMPARE(tree(target), onInternalDisk ? QStringList() : QStringList{QStringLiteral("<missing>")});
        QCOMPARE(app.freeSpace(), quint64(0));
    }

    void backupFolderNotCreated()
    {
        // The name part holds "/" and the folder it would reach into exists:
        // still no backup, and a cancel afterwards removes nothing.
        writeFile(src + QStringLiteral("/kept"), 100);
        setSourceTable(app, {{src, 100}});
        app.setBackupFolderName(QStringLiteral("-a/b-"));
        const QString name = app.nextBackupFolderName();
        makeFolder(target + name.left(name.indexOf(QLatin1Char('/'))));
        writeFile(target + QStringLiteral("other"), 5);
        const QStringList before = tree(target);

        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.startFor(&recorder);
        QTRY_COMPARE(recorder.count(copyDone), 1);
        copy.cancel();
        app.setBackupFolderName(QStringLiteral("-Test-"));
        QCOMPARE(recorder.events, EventList{plainEvent(copyDone)});
        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{{name, QStringLiteral("Target folder creation failed")}}));
        QCOMPARE(tree(target), before);
    }

    void unreadableEntries()
    {
        if (!permissionsApply(root))
            QSKIP("this process reads past file permissions (root with DAC override)");
        const QString top = root + QStringLiteral("/secret");
        writeFile(top, 10);
        writeFile(src + QStringLiteral("/inner-secret"), 10);
        writeFile(src + QStringLiteral("/readable"), 10);
        makeFolder(src + QStringLiteral("/closed"));
        writeFile(src + QStringLiteral("/closed/x"), 10);
        for (const QString &path : {top, src + QStringLiteral("/inner-secret"), src + QStringLiteral("/closed")})
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);

        setSourceTable(app, {{src, 10}, {top, 10}});
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        const QString denied = QStringLiteral("Could not open file for reading: Permission denied");
        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{
                     {top, denied},
                     {src + QStringLiteral("/inner-secret"), denied},
                     {src + QStringLiteral("/closed"),
                      QStringLiteral("Could not open folder for reading: Permission denied")}}));
        QCOMPARE(tree(folder), QStringList({QStringLiteral("src"), QStringLiteral("src/readable")}));
    }

    void forkRoad_data()
    {
        QTest::addColumn<bool>("targetHoldsForks");
        QTest::newRow("target with forks") << true;
        QTest::newRow("plain ext4 target") << false;
    }

    void forkRoad()
    {
        QFETCH(bool, targetHoldsForks);
        if (targetHoldsForks)
            SidecarForks::roots() << QDir::cleanPath(target);
        const QString doc = src + QStringLiteral("/doc");
        writeFile(doc, 1000, 'd');
        writeFile(SidecarForks::path(doc), 300, 'r');
        QByteArray info(32, '\0');
        for (int i = 0; i < 32; ++i)
            info[i] = char(i + 1);
        info[8] = 0; // not an alias
        QVERIFY2(Platform::writeFinderInfo(doc, info), "user extended attributes unavailable");
        QCOMPARE(::chmod(QFile::encodeName(doc).constData(), 0604), 0);
        writeFile(src + QStringLiteral("/zz"), 700, 'z');

        setSourceTable(app, {{src, 2000}});
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        const QString copied = folder + QStringLiteral("/src/doc");

        // The fork counts in the progress whether or not it could be copied.
        QCOMPARE(recorder.events,
                 (EventList{copyProgress(0, QStringLiteral("doc")), copyProgress(65, QStringLiteral("zz")),
                            plainEvent(copyDone)}));
        QVERIFY(contents(copied) == contents(doc));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(copied).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0604));
        QByteArray copiedInfo;
        if (targetHoldsForks) {
            QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
            QVERIFY(contents(SidecarForks::path(copied)) == contents(SidecarForks::path(doc)));
            QVERIFY(Platform::readFinderInfo(copied, &copiedInfo));
            QCOMPARE(copiedInfo, info);
        } else {
            QCOMPARE(app.copyErrors(),
                     (QMap<QString, QString>{
                         {doc, QStringLiteral("Error copying file resources. You may have to "
                                              "reformat your destination volume to HFS+.")}}));
            QVERIFY(!Platform::readFinderInfo(copied, &copiedInfo));
        }
        QVERIFY(contents(folder + QStringLiteral("/src/zz")) == contents(src + QStringLiteral("/zz")));
    }

    // Starts a copy of a large sparse file and closes the gate from the
    // receiver as soon as its first block event comes; the file is far too
    // large for the copy to have finished it by then.
    QString startPausedMidFile(FileCopyThread &copy, EventRecorder &recorder, qint64 size)
    {
        writeFile(src + QStringLiteral("/a-big"), size); // data: holes would be passed at once
        writeFile(src + QStringLiteral("/b.txt"), 100);
        setSourceTable(app, {{src, quint64(size)}});
        const QString copied = target + app.nextBackupFolderName() + QStringLiteral("/src/a-big");
        QEventLoop loop;
        recorder.onEvent = [&](const RecordedEvent &) {
            if (recorder.events.size() == 2) {
                copy.pause();
                loop.quit();
            }
        };
        copy.startFor(&recorder);
        loop.exec();
        recorder.onEvent = nullptr;
        return copied;
    }

    void pauseAndResume()
    {
        const qint64 size = qint64(48) << 20;
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString copied = startPausedMidFile(copy, recorder, size);
        QVERIFY(!copied.isEmpty());
        QCOMPARE(recorder.events.value(1), copyProgress(1, QStringLiteral("a-big"))); // 64 blocks of 48 MiB

        // Under its own name only once its data is on the disk.
        const QString partial = copyInProgress(QFileInfo(copied).path());
        QVERIFY(!partial.isNull());
        QVERIFY(!QFileInfo::exists(copied));
        const qint64 held = QFileInfo(partial).size();
        QVERIFY(held > 0 && held < size);
        QTest::qWait(100);
        QCOMPARE(QFileInfo(partial).size(), held);
        QCOMPARE(recorder.count(copyDone), 0);
        QVERIFY(!QFileInfo::exists(QFileInfo(copied).path() + QStringLiteral("/b.txt")));

        copy.resume();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 30000);
        copy.wait();
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(QFileInfo(copied).size(), size);
        QCOMPARE(tree(QFileInfo(copied).path()), QStringList({QStringLiteral("a-big"), QStringLiteral("b.txt")}));
        QVERIFY(contents(QFileInfo(copied).path() + QStringLiteral("/b.txt")) == contents(src + QStringLiteral("/b.txt")));
    }

    // Held in the middle and once done, no folder of the backup grants group
    // or others more than its source: each is made for its owner alone and
    // gets its source's bits and time once its files are named.
    void folderModesWhileHeld_data()
    {
        QTest::addColumn<int>("outer"); // src's mode
        QTest::addColumn<int>("inner"); // src/inner's, the held file's folder
        QTest::newRow("0700 inside 0755") << 0755 << 0700;
        QTest::newRow("0755 inside 0700") << 0700 << 0755;
        QTest::newRow("0710 inside 0750") << 0750 << 0710;
        QTest::newRow("0555 inside 0555") << 0555 << 0555;
    }

    void folderModesWhileHeld()
    {
        QFETCH(int, outer);
        QFETCH(int, inner);
        makeFolder(src + QStringLiteral("/inner"));
        writeFile(src + QStringLiteral("/inner/held"), 10 * block);
        QVERIFY(setModeAndTime(QFile::encodeName(src + QStringLiteral("/inner")), mode_t(inner), 1000000000));
        QVERIFY(setModeAndTime(QFile::encodeName(src), mode_t(outer), 1000086400));
        setSourceTable(app, {{src, 10 * block}});
        const QByteArrayList folders{"src", "src/inner"};

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = target + app.nextBackupFolderName();
        // The run waits at the first block of its one file, inside both folders.
        copy.pause();
        copy.startFor(&recorder);
        QTRY_VERIFY(!copyInProgress(folder + QStringLiteral("/src/inner")).isNull());
        QCOMPARE(widerThanSource(folder, root, folders).join(QLatin1String("; ")), QString());

        copy.resume();
        QTRY_COMPARE(recorder.count(copyDone), 1);
        copy.wait();
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(byteTree(folder), (QByteArrayList{"src", "src/inner", "src/inner/held"}));
        for (const QByteArray &name : folders) {
            struct stat copied, original;
            QVERIFY2(statBelow(folder, name, &copied) && statBelow(root, name, &original), name.constData());
            QCOMPARE(folderLook(name, copied), folderLook(name, original));
        }
    }

    void stopMidFile_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel while paused") << 0;
        QTest::newRow("cancel while running") << 1;
        QTest::newRow("thread destroyed while paused") << 2;
    }

    void stopMidFile()
    {
        QFETCH(int, how);
        makeFolder(target + QStringLiteral("2001-01-01-Test-01/old"));
        writeFile(target + QStringLiteral("2001-01-01-Test-01/old/f"), 100);
        writeFile(target + QStringLiteral("unrelated"), 100);
        const QStringList before = tree(target);

        EventRecorder recorder;
        auto copy = std::make_unique<FileCopyThread>(app);
        const QString copied = startPausedMidFile(*copy, recorder, qint64(48) << 20);
        QVERIFY(!copied.isEmpty());
        const QString partial = copyInProgress(QFileInfo(copied).path());
        QVERIFY(!partial.isNull());
        QVERIFY(QFileInfo(partial).size() < (qint64(48) << 20));
        if (how == 1)
            copy->resume();
        if (how == 2) {
            // Without cancel() the backup folder stays, but no cut-off file in it.
            copy.reset();
            QCOMPARE(tree(QFileInfo(copied).path()), QStringList());
        } else {
            copy->cancel();
            QCOMPARE(tree(target), before);
        }
        QTRY_COMPARE(recorder.count(copyDone), 1);
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
    }

    // Each tree is copied whole but for what the table names; every file in
    // the backup has the contents and at most the blocks of its source, and
    // every folder the permission bits and modification time of its source.
    void hostileTrees_data()
    {
        QTest::addColumn<Hostile>("kind");
        QTest::addColumn<QByteArrayList>("copied");
        QTest::addColumn<QStringList>("errors"); // path below the test's folder, then its message
        const QByteArray deep = QByteArray(200, 'd');
        QByteArray deepPath = "src";
        for (int level = 0; level < PATH_MAX / 200 + 2; ++level)
            deepPath += '/' + deep;
        QByteArrayList deepTree{"src"};
        for (qsizetype end = deepPath.indexOf('/', 4); end > 0; end = deepPath.indexOf('/', end + 1))
            deepTree << deepPath.left(end);
        deepTree << deepPath << deepPath + "/end.txt";

        QTest::newRow("link to the target")
            << Hostile::LinkToTarget << QByteArrayList{"src", "src/a.txt"}
            << QStringList{QStringLiteral("src/to-target"), fencedMessage};
        QTest::newRow("link to this backup folder")
            << Hostile::LinkToBackupFolder << QByteArrayList{"src", "src/a.txt"}
            << QStringList{QStringLiteral("src/to-backup"), fencedMessage};
        QTest::newRow("target inside a source")
            << Hostile::TargetInsideSource << QByteArrayList{"holder", "holder/a.txt"}
            << QStringList{QStringLiteral("holder/target"), fencedMessage};
        QTest::newRow("names that are not UTF-8")
            << Hostile::NotUtf8Names
            << QByteArrayList{"src", "src/bad\xff\xfename", "src/dir\xe9", "src/dir\xe9/inner"}
            << QStringList();
        QTest::newRow("path over PATH_MAX") << Hostile::PathOverPathMax << deepTree << QStringList();
        // 255 bytes, the most a name may have, of one byte and of two-byte characters.
        QTest::newRow("names of 255 bytes")
            << Hostile::LongestNames
            << QByteArrayList{"src", "src/" + QByteArray(NAME_MAX, 'n'),
                              "src/" + QByteArray("\xc3\xa9").repeated(NAME_MAX / 2) + 'x'}
            << QStringList();
        QTest::newRow("unreadable file and folder")
            << Hostile::UnreadableFileAndFolder << QByteArrayList{"src", "src/readable"}
            << QStringList{QStringLiteral("src/closed"),
                           QStringLiteral("Could not open folder for reading: Permission denied"),
                           QStringLiteral("src/secret"),
                           QStringLiteral("Could not open file for reading: Permission denied")};
        // Each has an entry of its own, under a path the user can find.
        QTest::newRow("unreadable names alike but for bytes that are not UTF-8")
            << Hostile::UnreadableNotUtf8Names << QByteArrayList{"src", "src/readable"}
            << QStringList{QStringLiteral("src/bad\\xfe"),
                           QStringLiteral("Could not open file for reading: Permission denied"),
                           QStringLiteral("src/bad\\xff"),
                           QStringLiteral("Could not open file for reading: Permission denied")};
        QTest::newRow("same last name")
            << Hostile::SameLastName << QByteArrayList{"dup.txt"}
            << QStringList{QStringLiteral("y/dup.txt"),
                           QStringLiteral("Could not open file for writing: File exists")};
        QTest::newRow("pipe and device node")
            << Hostile::PipeAndDevice << QByteArrayList{"src", "src/null%", "src/pipe|"}
            << QStringList();
        QTest::newRow("sparse file")
            << Hostile::SparseFile << QByteArrayList{"src", "src/sparse"} << QStringList();
        // A folder reached through a link keeps those of the folder it leads to.
        QTest::newRow("folders of modes 0700 and 0555, one through a link")
            << Hostile::FolderModes
            << QByteArrayList{"src", "src/linked", "src/linked/o", "src/private", "src/private/p",
                              "src/readonly", "src/readonly/r", "src/readonly/sub"}
            << QStringList();
    }

    void hostileTrees()
    {
        QFETCH(Hostile, kind);
        QFETCH(QByteArrayList, copied);
        QFETCH(QStringList, errors);
        const QString backupName = app.nextBackupFolderName();
        QString source = src;
        QMap<QString, quint64> sources;
        switch (kind) {
        case Hostile::LinkToTarget:
            writeFile(src + QStringLiteral("/a.txt"), 10);
            makeLink(target, src + QStringLiteral("/to-target"));
            break;
        case Hostile::LinkToBackupFolder:
            writeFile(src + QStringLiteral("/a.txt"), 10);
            makeLink(target + backupName, src + QStringLiteral("/to-backup"));
            break;
        case Hostile::TargetInsideSource:
            source = root + QStringLiteral("/holder");
            target = source + QStringLiteral("/target/");
            makeFolder(target);
            app.setTargetPath(target);
            writeFile(source + QStringLiteral("/a.txt"), 10);
            break;
        case Hostile::NotUtf8Names:
            makeBelow(root, "src/bad\xff\xfename", "not UTF-8");
            makeBelow(root, "src/dir\xe9/inner", "inside");
            break;
        case Hostile::PathOverPathMax:
            makeBelow(root, copied.last(), "deep down");
            break;
        case Hostile::LongestNames:
            makeBelow(root, copied[1], "one-byte characters");
            makeBelow(root, copied[2], "two-byte characters");
            break;
        case Hostile::UnreadableFileAndFolder:
            if (!permissionsApply(root))
                QSKIP("this process reads past file permissions (root with DAC override)");
            writeFile(src + QStringLiteral("/readable"), 10);
            writeFile(src + QStringLiteral("/secret"), 10);
            makeFolder(src + QStringLiteral("/closed"));
            writeFile(src + QStringLiteral("/closed/x"), 10);
            QCOMPARE(::chmod(QFile::encodeName(src + QStringLiteral("/secret")).constData(), 0), 0);
            QCOMPARE(::chmod(QFile::encodeName(src + QStringLiteral("/closed")).constData(), 0), 0);
            break;
        case Hostile::UnreadableNotUtf8Names:
            if (!permissionsApply(root))
                QSKIP("this process reads past file permissions (root with DAC override)");
            writeFile(src + QStringLiteral("/readable"), 10);
            for (const QByteArray &name : {QByteArray("bad\xff"), QByteArray("bad\xfe")}) {
                makeBelow(root, "src/" + name, "unreadable");
                QCOMPARE(::chmod((QFile::encodeName(src) + '/' + name).constData(), 0), 0);
            }
            break;
        case Hostile::SameLastName:
            makeFolder(root + QStringLiteral("/x"));
            makeFolder(root + QStringLiteral("/y"));
            writeFile(root + QStringLiteral("/x/dup.txt"), 10, 'x');
            writeFile(root + QStringLiteral("/y/dup.txt"), 10, 'y');
            sources = {{root + QStringLiteral("/x/dup.txt"), 10}, {root + QStringLiteral("/y/dup.txt"), 10}};
            break;
        case Hostile::PipeAndDevice:
            QCOMPARE(::mkfifo(QFile::encodeName(src + QStringLiteral("/pipe")).constData(), 0640), 0);
            if (::mknod(QFile::encodeName(src + QStringLiteral("/null")).constData(), S_IFCHR | 0666,
                        makedev(1, 3)) != 0)
                QSKIP("device nodes can only be made with CAP_MKNOD");
            break;
        case Hostile::FolderModes: {
            makeFolder(src + QStringLiteral("/private"));
            writeFile(src + QStringLiteral("/private/p"), 10);
            makeFolder(src + QStringLiteral("/readonly/sub"));
            writeFile(src + QStringLiteral("/readonly/r"), 10);
            makeFolder(root + QStringLiteral("/outside"));
            writeFile(root + QStringLiteral("/outside/o"), 10);
            makeLink(QStringLiteral("../outside"), src + QStringLiteral("/linked"));
            // Whole seconds of their own, inner folders first: a new entry
            // changes its folder's time.
            const std::pair<const char *, mode_t> folders[] = {
                {"/src/private", 0700}, {"/src/readonly/sub", 0750}, {"/src/readonly", 0555},
                {"/outside", 0710}, {"/src", 0755}};
            time_t modified = 1000000000;
            for (const auto &[name, mode] : folders) {
                QVERIFY2(setModeAndTime(QFile::encodeName(root) + name, mode, modified), name);
                modified += 86400;
            }
            break;
        }
        case Hostile::SparseFile: {
            // Data at the start, in the middle and at the end of 64 MiB.
            const int file = ::open(QFile::encodeName(src + QStringLiteral("/sparse")).constData(),
                                    O_WRONLY | O_CREAT, 0644);
            QVERIFY(file >= 0);
            for (const qint64 at : {qint64(0), qint64(32) << 20, (qint64(64) << 20) - 5})
                QCOMPARE(::pwrite(file, "data!", 5, at), ssize_t(5));
            ::close(file);
            break;
        }
        }
        if (sources.isEmpty())
            sources = {{source, 100}};
        setSourceTable(app, sources);

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QMap<QString, QString> expectedErrors;
        for (qsizetype i = 0; i + 1 < errors.size(); i += 2)
            expectedErrors.insert(root + QLatin1Char('/') + errors[i], errors[i + 1]);
        QCOMPARE(app.copyErrors(), expectedErrors);
        QCOMPARE(byteTree(folder), copied);

        const QString sourceRoot = kind == Hostile::SameLastName ? root + QStringLiteral("/x")
                                                                 : QFileInfo(source).path();
        for (const QByteArray &name : copied) {
            const Platform::Handle file = openBelow(folder, name);
            struct stat status;
            if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            QVERIFY2(bytesBelow(folder, name) == bytesBelow(sourceRoot, name), name.constData());
            QVERIFY2(allocatedBlocks(folder, name) <= allocatedBlocks(sourceRoot, name) + 8, name.constData());
        }
        for (const QByteArray &name : copied) {
            struct stat copy, original;
            if (!statBelow(folder, name, &copy) || !S_ISDIR(copy.st_mode))
                continue;
            QVERIFY2(statBelow(sourceRoot, name, &original), name.constData());
            QCOMPARE(folderLook(name, copy), folderLook(name, original));
        }
    }

    // exFAT keeps no holes: the copy of a sparse file takes its whole size
    // there, and reads as its source, zeros in the holes.
    void sparseFileOnExfat()
    {
        REQUIRE_LOOP_VOLUME(exfatVolume);
        moveTargetToExfat();
        const qint64 size = qint64(4) << 20;
        const int file = ::open(QFile::encodeName(src + QStringLiteral("/sparse")).constData(),
                                O_WRONLY | O_CREAT, 0644);
        QVERIFY(file >= 0);
        // Data at the start and in the middle, a hole at the end.
        for (const qint64 at : {qint64(0), (qint64(1) << 20) + 123, (qint64(2) << 20) - 5})
            QCOMPARE(::pwrite(file, "data!", 5, at), ssize_t(5));
        QCOMPARE(::ftruncate(file, size), 0);
        ::close(file);
        setSourceTable(app, {{src, 15}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(byteTree(folder), (QByteArrayList{"src", "src/sparse"}));
        QCOMPARE(QFileInfo(folder + QStringLiteral("/src/sparse")).size(), size);
        QVERIFY(contents(folder + QStringLiteral("/src/sparse")) == contents(src + QStringLiteral("/sparse")));
    }

    // Pipes and sockets are made anew with their bits and times; where the
    // target cannot make them (exFAT fails with EIO, yet leaves a plain file
    // behind) each is an entry of the table and nothing of it stays.
    void specialFiles_data()
    {
        QTest::addColumn<bool>("onExfat");
        QTest::addColumn<QByteArrayList>("switches"); // the preload's
        QTest::addColumn<QByteArrayList>("copied");
        QTest::addColumn<QStringList>("errors"); // below src
        const QByteArrayList all{"src", "src/kept", "src/pipe|", "src/socket"};
        QTest::newRow("ext4") << false << QByteArrayList() << all << QStringList();
        QTest::newRow("ext4, no rename without replacing")
            << false << QByteArrayList{"TOLVA_NO_RENAME2"} << all << QStringList();
        QTest::newRow("exFAT") << true << QByteArrayList() << QByteArrayList{"src", "src/kept"}
                               << QStringList{QStringLiteral("pipe"), QStringLiteral("socket")};
    }

    void specialFiles()
    {
        QFETCH(bool, onExfat);
        QFETCH(QByteArrayList, switches);
        QFETCH(QByteArrayList, copied);
        QFETCH(QStringList, errors);
        if (!switches.isEmpty())
            REQUIRE_FLUSHFAILS();
        if (onExfat) {
            REQUIRE_LOOP_VOLUME(exfatVolume);
            moveTargetToExfat();
        }
        writeFile(src + QStringLiteral("/kept"), 100);
        const QByteArray pipe = QFile::encodeName(src + QStringLiteral("/pipe"));
        const QByteArray socket = QFile::encodeName(src + QStringLiteral("/socket"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        QCOMPARE(::mknod(socket.constData(), S_IFSOCK | 0600, 0), 0);
        QVERIFY(setModeAndTime(pipe, 0662, 1000000000, 123456789)); // bits a umask takes off
        QVERIFY(setModeAndTime(socket, 0646, 1000086400, 987654321));
        setSourceTable(app, {{src, 100}});
        const ScopedSwitches switchedOn(switches);

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        QMap<QString, QString> expectedErrors;
        for (const QString &name : errors)
            expectedErrors.insert(src + QLatin1Char('/') + name,
                                  QStringLiteral("Could not create special file: Input/output error"));
        QCOMPARE(app.copyErrors(), expectedErrors);
        QCOMPARE(byteTree(folder), copied);
        for (const QByteArray &name : {QByteArray("src/pipe"), QByteArray("src/socket")}) {
            struct stat made, original;
            if (!statBelow(folder, name, &made))
                continue;
            QVERIFY2(statBelow(root, name, &original), name.constData());
            QCOMPARE(specialLook(name, made), specialLook(name, original));
        }
    }

    // The sizing counts what the copy writes, byte for byte, whatever the
    // tree: links back up and to "/", a cycle, the target inside the
    // source, the source bind-mounted inside itself, unreadable entries.
    // Beside the source lie a large file and a folder of its own; a file
    // named "secret" is made unreadable.
    void sizingMatchesTheCopy_data()
    {
        QTest::addColumn<QStringList>("tree"); // below src, as makeTree takes it
        QTest::addColumn<bool>("targetInside"); // the target folder is src/target
        QTest::newRow("link to the parent") << QStringList{"a", "up@.."} << false;
        QTest::newRow("link two levels up") << QStringList{"a", "sub/", "sub/up@../.."} << false;
        QTest::newRow("link to /") << QStringList{"a", "top@/"} << false;
        QTest::newRow("link to a folder beside the source") << QStringList{"a", "out@../outside"} << false;
        QTest::newRow("cycle")
            << QStringList{"a", "sub/", "sub/b", "sub/back@..", "self@.", "sub/again@../sub"} << false;
        QTest::newRow("target inside the source") << QStringList{"a", "to-target@target"} << true;
        QTest::newRow("source bind-mounted inside itself")
            << QStringList{"a", "inner/", "inner/again=."} << false;
        QTest::newRow("unreadable entries") << QStringList{"a", "closed%", "secret"} << false;
    }

    void sizingMatchesTheCopy()
    {
        QFETCH(QStringList, tree);
        QFETCH(bool, targetInside);
        QString why;
        if (!tree.filter(QStringLiteral("=")).isEmpty() && !TestMount::possible(&why))
            QSKIP(qPrintable(why));
        if (tree.contains(QStringLiteral("secret")) && !permissionsApply(root))
            QSKIP("this process reads past file permissions (root with DAC override)");
        writeFile(root + QStringLiteral("/beside.bin"), 1 << 20);
        makeFolder(root + QStringLiteral("/outside"));
        writeFile(root + QStringLiteral("/outside/o"), 3000);
        if (targetInside) {
            target = src + QStringLiteral("/target/");
            makeFolder(target);
            app.setTargetPath(target);
        }
        writeFile(target + QStringLiteral("old-backup"), 5000);
        std::vector<std::unique_ptr<TestMount>> mounts;
        makeTree(src, tree, 100, &mounts);
        if (QTest::currentTestFailed())
            return;
        if (tree.contains(QStringLiteral("secret")))
            QCOMPARE(::chmod(QFile::encodeName(src + QStringLiteral("/secret")).constData(), 0), 0);

        setSourceTable(app, {{src, SourceSize::notComputed}});
        ComputeSourcesSizeThread sizing(app);
        sizing.start();
        sizing.wait();
        const quint64 sized = app.sources().value(src).size;

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        quint64 written = 0;
        for (const QByteArray &name : byteTree(folder)) {
            const Platform::Handle file = openBelow(folder, name);
            struct stat status;
            if (file && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode))
                written += quint64(status.st_size);
        }
        QVERIFY(written >= 100);
        QCOMPARE(sized, written);
    }

    // Starts a copy of src that waits at the first block of src/changing:
    // its copy exists once the source is open. The copy's path, or an
    // empty one when it never got there.
    QString startHeldAtChanging(FileCopyThread &copy, EventRecorder &recorder)
    {
        const QString copied = target + app.nextBackupFolderName() + QStringLiteral("/src/changing");
        copy.pause();
        copy.startFor(&recorder);
        if (!QTest::qWaitFor([&] { return !copyInProgress(QFileInfo(copied).path()).isNull(); }, 5000))
            return QString();
        return copied;
    }

    // A file changed once while it is copied is copied again: the backup
    // holds it as it is after the change, and the table names nothing.
    void changedDuringCopy_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("truncated") << 0;
        QTest::newRow("grown") << 1;
        QTest::newRow("rewritten in place") << 2;
    }

    void changedDuringCopy()
    {
        QFETCH(int, change);
        const QString file = src + QStringLiteral("/changing");
        writeFile(file, 10 * block);
        writeFile(src + QStringLiteral("/kept"), 100);
        setSourceTable(app, {{src, 1000}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString copied = startHeldAtChanging(copy, recorder);
        QVERIFY(!copied.isEmpty());
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadWrite));
        if (change == 0)
            QVERIFY(source.resize(3 * block));
        else if (change == 1)
            QVERIFY(source.seek(10 * block) && source.write("more") == 4);
        else
            QVERIFY(source.seek(block) && source.write("same size") == 9);
        source.close();
        copy.resume();
        QTRY_COMPARE(recorder.count(copyDone), 1);
        copy.wait();

        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QCOMPARE(tree(QFileInfo(copied).path()), (QStringList{QStringLiteral("changing"), QStringLiteral("kept")}));
        QVERIFY(contents(copied) == contents(file));
    }

    // A file that another program writes to while it is copied, as a log
    // is appended to and a database is written in place, is copied again
    // once it holds still for a whole try: the backup holds it as it was
    // then. The writer starts while the run waits at the file's first
    // block, and writes for a quarter of a second.
    void fileWrittenWhileCopied_data()
    {
        QTest::addColumn<bool>("inPlace"); // else appended to
        QTest::addColumn<qint64>("size");
        QTest::newRow("appended to in a loop") << false << 100 * block;
        QTest::newRow("64 MiB rewritten in place") << true << (qint64(64) << 20);
    }

    void fileWrittenWhileCopied()
    {
        QFETCH(bool, inPlace);
        QFETCH(qint64, size);
        const QString file = src + QStringLiteral("/changing");
        writeFile(file, size);
        setSourceTable(app, {{src, quint64(size)}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString copied = startHeldAtChanging(copy, recorder);
        QVERIFY(!copied.isEmpty());
        std::atomic<int> writes{0};
        std::thread writer([&, path = QFile::encodeName(file)] {
            const int out = ::open(path.constData(), O_WRONLY | (inPlace ? 0 : O_APPEND));
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            std::mt19937 random(7);
            QByteArray chunk(64 << 10, 0);
            while (out >= 0 && std::chrono::steady_clock::now() < end) {
                chunk.fill(char('A' + writes % 26));
                const bool written = inPlace
                    ? ::pwrite(out, chunk.constData(), size_t(chunk.size()),
                               off_t(random() % quint64(size / chunk.size())) * chunk.size()) == chunk.size()
                    : ::write(out, "a line of the log\n", 18) == 18;
                if (!written)
                    break;
                ++writes;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (out >= 0)
                ::close(out);
        });
        const auto joinWriter = qScopeGuard([&] { writer.join(); });
        QTRY_VERIFY(writes > 0);
        copy.resume();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 30000);
        copy.wait();

        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        // A try again never takes the bar back.
        QList<int> percents;
        for (const RecordedEvent &event : std::as_const(recorder.events)) {
            if (event.type != int(copyDone))
                percents << event.percent;
        }
        QVERIFY2(std::is_sorted(percents.cbegin(), percents.cend()), qPrintable(QString::number(percents.size())));
        const QByteArray backedUp = contents(copied);
        if (inPlace) {
            QVERIFY(backedUp == contents(file));
        } else {
            // Copied between two lines, maybe before the last: the file as
            // it was at one moment, after the run had waited.
            QVERIFY(backedUp.size() > size);
            QVERIFY(backedUp.endsWith('\n'));
            QVERIFY(contents(file).startsWith(backedUp));
        }
    }

    // A file that changes at every try is named in the table, and no copy of
    // it stays; one that holds still for the last try is copied as it is
    // then. The file changes at its first read after each of the first
    // changes opens (-1: every open).
    void changingFile_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("copied");
        QTest::newRow("changes once") << 1 << true;
        QTest::newRow("changes until the last try") << FileCopyThread::changedFileTries - 1 << true;
        QTest::newRow("changes at every try") << -1 << false;
    }

    void changingFile()
    {
        QFETCH(int, changes);
        QFETCH(bool, copied);
        const qint64 size = 10 * block;
        GatedFolder gated(size, QString(), QString(), changes);
        REQUIRE_GATED_FOLDER(gated);
        gated.open();
        const QString file = gated.heldFile();
        setSourceTable(app, {{file, quint64(size)}});

        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);
        const QString backedUp = folder + QStringLiteral("/held.bin");
        if (copied) {
            QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
            QVERIFY(contents(backedUp) == QByteArray(size, GatedFolder::changedByte(changes)));
        } else {
            QCOMPARE(app.copyErrors(),
                     (QMap<QString, QString>{{file, QStringLiteral("Could not read file: The file changed "
                                                                   "while it was copied")}}));
            QCOMPARE(tree(folder), QStringList());
        }
    }

    void sourcesChangeDuringCopy()
    {
        if (!permissionsApply(root))
            QSKIP("this process reads past file permissions (root with DAC override)");
        writeFile(src + QStringLiteral("/a.bin"), 10 * block);
        writeFile(src + QStringLiteral("/b.txt"), 100);
        makeFolder(src + QStringLiteral("/c-dir"));
        writeFile(src + QStringLiteral("/c-dir/d.txt"), 100);
        writeFile(src + QStringLiteral("/e.txt"), 100);
        const QString second = root + QStringLiteral("/src2");
        makeFolder(second);
        writeFile(second + QStringLiteral("/f.txt"), 100);
        setSourceTable(app, {{src, 1000}, {second, 100}});

        // The gate is closed before the run starts: it waits at a.bin's first block.
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = target + app.nextBackupFolderName();
        copy.pause();
        copy.startFor(&recorder);
        QTRY_COMPARE(recorder.events, EventList{copyProgress(0, QStringLiteral("a.bin"))});
        QVERIFY(QFile::remove(src + QStringLiteral("/b.txt")));
        QCOMPARE(::chmod(QFile::encodeName(src + QStringLiteral("/c-dir")).constData(), 0), 0);
        QVERIFY(QDir(second).removeRecursively());
        copy.resume();
        QTRY_COMPARE(recorder.count(copyDone), 1);
        copy.wait();

        QCOMPARE(app.copyErrors(),
                 (QMap<QString, QString>{
                     {second, QStringLiteral("Source folder moved or inexistant.")},
                     {src + QStringLiteral("/b.txt"),
                      QStringLiteral("Could not open file for reading: No such file or directory")},
                     {src + QStringLiteral("/c-dir"),
                      QStringLiteral("Could not open folder for reading: Permission denied")}}));
        QCOMPARE(tree(folder), QStringList({QStringLiteral("src"), QStringLiteral("src/a.bin"),
                                            QStringLiteral("src/e.txt")}));
        QVERIFY(contents(folder + QStringLiteral("/src/a.bin")) == contents(src + QStringLiteral("/a.bin")));
    }

    void targetFills()
    {
        REQUIRE_LOOP_VOLUME(smallVolume);
        const QString small = smallVolume.mountPoint + QStringLiteral("/run-") + QString::number(::getpid());
        makeFolder(small);
        target = small + QLatin1Char('/');
        app.setTargetPath(target);
        const auto cleanUp = qScopeGuard([&] { QDir(small).removeRecursively(); });

        QStringList names;
        for (int i = 1; i <= 6; ++i) {
            names << QStringLiteral("f%1.bin").arg(i);
            writeFile(src + QLatin1Char('/') + names.last(), 4 << 20, char('a' + i));
        }
        setSourceTable(app, {{src, 24 << 20}});
        EventRecorder recorder;
        FileCopyThread copy(app);
        const QString folder = runCopy(copy, recorder);
        checkDoneIsLast(recorder);

        // Each file is either copied whole or named in the table with the reason.
        int copied = 0;
        for (const QString &name : names) {
            const QString from = src + QLatin1Char('/') + name;
            const QString to = folder + QStringLiteral("/src/") + name;
            if (app.copyErrors().contains(from)) {
                QVERIFY2(app.copyErrors().value(from).endsWith(QStringLiteral("No space left on device")),
                         qPrintable(app.copyErrors().value(from)));
                QVERIFY(!QFileInfo::exists(to));
            } else {
                QVERIFY2(contents(to) == contents(from), qPrintable(name));
                ++copied;
            }
        }
        QVERIFY(copied > 0);
        QVERIFY(copied < names.size());
        QCOMPARE(app.copyErrors().size(), names.size() - copied);
    }
};

TOLVA_WORKER_TEST_MAIN(TestFileCopyThread)
#include "tst_filecopythread.moc"
