// The copy engine against a power cut: a copy onto a modelled USB disk
// loses its power after some of its flushes, and what the disk kept must
// hold only whole files under real names. A disk that fails its flushes
// for a while loses nothing that the copy does not report.

#include "usbtestbed.h"

#include "workertesting.h"

#include "filecopythread.h"
#include "modelledusbdisk.h"

#include <QTemporaryDir>

#include <memory>

#include <climits>

#include <sys/stat.h>

namespace {

const QEvent::Type copyDone = BackupThreadCopyDoneEvent::eventType;

// Small flushes, no throughput cap: the walk runs ahead of the flusher as
// on a real disk, and the test stays short.
const ModelledUsbDisk::Model cutDisk{2, 20, true};
constexpr int diskMebibytes = 64;

// The fewest device flushes a copy makes, however its batches fall: the
// last batch's sync of the disk and flush of its last file, then one more
// of each for the folders; each of them sends the disk a flush of its own.
// A cut after at most this many comes before the copy ends.
constexpr int fewestFlushes = 4;

// Files of many sizes, modes and times in nested folders, one of them
// private, one file large enough to be written back while it is copied, an
// empty folder and a link.
quint64 makeSourceTree(const QString &root)
{
    static const mode_t modes[] = {0644, 0600, 0755, 0640, 0444};
    const QStringList folders{QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("c/d/e"),
                              QStringLiteral("f")};
    quint64 total = 0;
    for (int i = 0; i < 240; ++i) {
        const QString path = root + QLatin1Char('/') + folders[i % folders.size()]
            + QStringLiteral("/file%1.dat").arg(i);
        const qint64 size = i == 7 ? qint64(3) << 20 : qint64(i) * 613 % 40000;
        makeFolder(QFileInfo(path).path());
        writeFile(path, size, char('a' + i % 20));
        // Times with nanoseconds: the copy must keep those too.
        [&] { QVERIFY2(setModeAndTime(QFile::encodeName(path), modes[i % 5], 1100000000 + i * 977, i * 333),
                       qPrintable(path)); }();
        total += quint64(size);
    }
    makeFolder(root + QStringLiteral("/empty"));
    makeLink(QStringLiteral("a/file0.dat"), root + QStringLiteral("/link"));
    // A private folder between two open ones.
    [&] { QCOMPARE(::chmod(QFile::encodeName(root + QStringLiteral("/c/d")).constData(), 0700), 0); }();
    return total;
}

QByteArray linkText(const QString &path)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QByteArray("<unreadable>") : QByteArray(text, length);
}

QString modeText(const struct stat &status)
{
    return QString::number(status.st_mode, 8);
}

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<QTemporaryDir> scratch;
    QString source;
    quint64 sourceBytes = 0;

    // Copies the source onto a fresh disk, which loses its power after
    // cutAfter flushes of the copy (0: never), or fails every flush for a
    // while after failAfter (-1: never); the backup folder's path.
    QString copyOnto(ModelledUsbDisk &disk, int cutAfter, qint64 *flushes = nullptr, int failAfter = -1)
    {
        const QString target = disk.mountPoint + QStringLiteral("/target/");
        makeFolder(target);
        app.setTargetPath(target);
        setSourceTable(app, {{source, sourceBytes}});
        const QString folder = target + app.nextBackupFolderName();
        const qint64 before = disk.flushes();
        if (cutAfter > 0)
            [&] { QVERIFY(disk.cutAfter(cutAfter)); }();
        if (failAfter >= 0)
            [&] { QVERIFY(disk.failFlushesAfter(failAfter, failingMs)); }();
        EventRecorder recorder;
        FileCopyThread copy(app);
        copy.startFor(&recorder);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(recorder.count(copyDone), 1, 120000); }();
        copy.wait();
        if (flushes)
            *flushes = disk.flushes() - before;
        return folder;
    }

    // Every entry that survived below backup, against its source: files
    // under real names whole, folders real folders that open no more
    // than their sources, links with their text.
    // What differs goes to differences; returns how many entries of the
    // source survived.
    static int checkSurvivors(const QString &backup, const QString &from, QStringList *differences)
    {
        int survivors = 0;
        const QDir folder(backup);
        for (const QString &name :
             folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            const QString path = backup + QLatin1Char('/') + name;
            const QString original = from + QLatin1Char('/') + name;
            struct stat copied, status;
            if (::lstat(QFile::encodeName(path).constData(), &copied) != 0) {
                differences->append(QStringLiteral("cannot look at ") + path);
                continue;
            }
            // Left by a copy the cut stopped: it may be incomplete, and it
            // never stands under a real name.
            if (isCopyInProgress(name) && S_ISREG(copied.st_mode))
                continue;
            if (::lstat(QFile::encodeName(original).constData(), &status) != 0) {
                differences->append(path + QStringLiteral(" has no source"));
                continue;
            }
            const QString difference = differenceFromSource(path, copied, original, status);
            if (!difference.isEmpty()) {
                differences->append(path + QStringLiteral(": ") + difference);
                continue;
            }
            ++survivors;
            if (S_ISDIR(status.st_mode))
                survivors += checkSurvivors(path, original, differences);
        }
        return survivors;
    }

    // How a surviving entry differs from its source, a folder's entries
    // aside; empty where it does not.
    static QString differenceFromSource(const QString &path, const struct stat &copied, const QString &original,
                                        const struct stat &status)
    {
        if (S_ISDIR(status.st_mode) && !S_ISDIR(copied.st_mode))
            return QStringLiteral("not a folder");
        // Whether or not it got its source's bits before the cut.
        if (S_ISDIR(status.st_mode))
            return (copied.st_mode & 077 & ~status.st_mode) == 0
                ? QString()
                : QStringLiteral("mode %1 opens more than the source's %2").arg(modeText(copied), modeText(status));
        if (S_ISLNK(status.st_mode))
            return linkText(path) == linkText(original) ? QString() : QStringLiteral("not the link");
        if (!S_ISREG(copied.st_mode) || copied.st_size != status.st_size
            || (copied.st_mode & 07777) != (status.st_mode & 07777)
            || copied.st_mtim.tv_sec != status.st_mtim.tv_sec
            || copied.st_mtim.tv_nsec != status.st_mtim.tv_nsec) {
            return QStringLiteral("size %1, mode %2, mtime %3.%4; the source's %5, %6, %7.%8")
                .arg(copied.st_size).arg(modeText(copied))
                .arg(copied.st_mtim.tv_sec).arg(copied.st_mtim.tv_nsec)
                .arg(status.st_size).arg(modeText(status))
                .arg(status.st_mtim.tv_sec).arg(status.st_mtim.tv_nsec);
        }
        if (contents(path) != contents(original))
            return QStringLiteral("other bytes than its source");
        return QString();
    }

    static constexpr int overwriteBytes = 8192;
    static constexpr int failingMs = 4000;

    // The source's files and link, by path below from, in the order the
    // copy walks them: the order of their paths.
    static QStringList sourceItems(const QString &from, const QString &prefix = QString())
    {
        QStringList items;
        const QDir folder(from);
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            if (entry.isDir() && !entry.isSymLink())
                items << sourceItems(entry.filePath(), prefix + entry.fileName() + QLatin1Char('/'));
            else
                items << prefix + entry.fileName();
        }
        return items;
    }

    // Writes bytes over the start of the file (opened with extra flags) and,
    // if asked, flushes it.
    static void writeAndFlush(const QString &path, const QByteArray &bytes, int flags, bool flush = true)
    {
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
        QVERIFY2(file >= 0, qPrintable(path));
        // O_DIRECT takes only buffers aligned to the disk's blocks.
        void *buffer = nullptr;
        QCOMPARE(::posix_memalign(&buffer, 4096, size_t(bytes.size())), 0);
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        const ssize_t written = ::pwrite(file, buffer, size_t(bytes.size()), 0);
        std::free(buffer);
        const bool flushed = !flush || ::fdatasync(file) == 0;
        ::close(file);
        QCOMPARE(written, ssize_t(bytes.size()));
        QVERIFY(flushed);
    }

    int sourceEntries(const QString &from) const
    {
        int entries = 0;
        const QDir folder(from);
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            ++entries;
            if (entry.isDir() && !entry.isSymLink())
                entries += sourceEntries(entry.filePath());
        }
        return entries;
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("the power-cut test needs root: it mounts loop devices on a FUSE disk");
        QVERIFY2(UsbTestbed::underWrapper(), "run this test through umockdev-wrapper");
        app.setBackupFolderName(QStringLiteral("-Cut-"));
        const QString parent = qEnvironmentVariable("TOLVA_TEST_SCRATCH", QDir::tempPath());
        makeFolder(parent);
        scratch = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/powercut-XXXXXX"));
        QVERIFY(scratch->isValid());
        source = scratch->path() + QStringLiteral("/source");
        makeFolder(source);
        sourceBytes = makeSourceTree(source);

        // The cuts count on a copy making at least fewestFlushes; more come
        // with more batches, or with the journal's own commits, as time
        // goes.
        UsbTestbed usb;
        ModelledUsbDisk disk(scratch->path() + QStringLiteral("/measured"), diskMebibytes, cutDisk);
        QVERIFY2(disk.unavailable.isEmpty(), qPrintable(disk.unavailable));
        QVERIFY(usb.addDisk(disk.device));
        qint64 flushesOfWholeCopy = 0;
        copyOnto(disk, 0, &flushesOfWholeCopy);
        QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
        QVERIFY2(flushesOfWholeCopy >= fewestFlushes, qPrintable(QString::number(flushesOfWholeCopy)));
        qInfo("a whole copy makes %lld device flushes", flushesOfWholeCopy);
    }

    void cleanupTestCase() { scratch.reset(); }

    // The cut loses exactly what no flush passed on: of two files written
    // and flushed, then overwritten on the disk itself (O_DIRECT), the one
    // flushed after its overwrite has the new bytes, the other the old ones.
    // The disk may get a flush that nobody here asked for between the
    // second overwrite and the cut (ext4 commits its journal every few
    // seconds, and a sync anywhere on the machine flushes every disk): the
    // disk counts its flushes, and a try that had one is made again.
    void theDiskKeepsOnlyWhatWasFlushed()
    {
        constexpr int tries = 5;
        for (int attempt = 1; attempt <= tries; ++attempt) {
            ModelledUsbDisk disk(scratch->path() + QStringLiteral("/disk"), diskMebibytes, cutDisk);
            QVERIFY2(disk.unavailable.isEmpty(), qPrintable(disk.unavailable));
            const QByteArray before(overwriteBytes, 'o');
            const QByteArray after(overwriteBytes, 'n');
            for (const char *name : {"/flushed", "/unflushed"}) {
                writeAndFlush(disk.mountPoint + QLatin1String(name), before, 0);
                if (QTest::currentTestFailed())
                    return;
            }
            writeAndFlush(disk.mountPoint + QStringLiteral("/flushed"), after, O_DIRECT);
            const qint64 flushesBefore = disk.flushes();
            writeAndFlush(disk.mountPoint + QStringLiteral("/unflushed"), after, O_DIRECT, false);
            QVERIFY(disk.cutNow());
            if (disk.flushes() != flushesBefore) {
                qInfo("try %d: the disk flushed between the overwrite and the cut", attempt);
                continue;
            }

            QString why;
            const QString survivor = disk.mountSurvivor(&why);
            QVERIFY2(!survivor.isNull(), qPrintable(why));
            QVERIFY(contents(survivor + QStringLiteral("/flushed")) == after);
            QVERIFY(contents(survivor + QStringLiteral("/unflushed")) == before);
            return;
        }
        QFAIL("every try had a flush of its own between the overwrite and the cut");
    }

    // Where the power goes: after so many of the copy's device flushes, up
    // to the fewest it makes (its last one at the least), so that the cut
    // always comes before the copy's end; 0: after the copy has ended.
    void onlyWholeFilesSurvive_data()
    {
        QTest::addColumn<int>("cutAfter");
        QTest::newRow("after the first flush") << 1;
        QTest::newRow("after two flushes") << 2;
        QTest::newRow("after three flushes") << 3;
        QTest::newRow("after the fewest flushes a copy makes") << fewestFlushes;
        QTest::newRow("after the end") << 0;
    }

    void onlyWholeFilesSurvive()
    {
        QFETCH(int, cutAfter);
        const bool afterTheEnd = cutAfter == 0;

        UsbTestbed usb;
        ModelledUsbDisk disk(scratch->path() + QStringLiteral("/disk"), diskMebibytes, cutDisk);
        QVERIFY2(disk.unavailable.isEmpty(), qPrintable(disk.unavailable));
        QVERIFY(usb.addDisk(disk.device));
        const QString backup = copyOnto(disk, cutAfter);
        if (afterTheEnd) {
            QCOMPARE(app.copyErrors(), (QMap<QString, QString>()));
            QVERIFY(disk.cutNow());
        }
        QVERIFY2(disk.isCut(), "the copy ended before the power went");

        QString why;
        const QString survivor = disk.mountSurvivor(&why);
        QVERIFY2(!survivor.isNull(), qPrintable(why));
        const QString kept = survivor + backup.mid(disk.mountPoint.size());
        // The backup holds the source folder under its own name.
        QStringList differences;
        const int survivors = QFileInfo::exists(kept) ? checkSurvivors(kept, scratch->path(), &differences) : 0;
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1String("; "))));
        const int entries = 1 + sourceEntries(source);
        if (afterTheEnd)
            qInfo("power cut after the copy: %d of %d entries survived", survivors, entries);
        else
            qInfo("power cut after %d flushes: %d of %d entries survived", cutAfter, survivors, entries);
        // Everything a finished copy wrote is on the disk.
        if (afterTheEnd)
            QCOMPARE(survivors, entries);
    }

    // The disk fails every flush for a few seconds, from after so many of
    // the copy's, then goes: every source item that is not whole under its
    // name on what the disk kept has an entry (its own, or its folder's
    // where that could not be made), but for those the copy never reached
    // once it stopped writing.
    void failedFlushesLoseNothingUntold_data()
    {
        QTest::addColumn<int>("failAfter");
        QTest::newRow("after the first flush") << 1;
        QTest::newRow("after three flushes") << 3;
    }

    void failedFlushesLoseNothingUntold()
    {
        QFETCH(int, failAfter);
        UsbTestbed usb;
        ModelledUsbDisk disk(scratch->path() + QStringLiteral("/disk"), diskMebibytes, cutDisk);
        QVERIFY2(disk.unavailable.isEmpty(), qPrintable(disk.unavailable));
        QVERIFY(usb.addDisk(disk.device));
        const QString backup = copyOnto(disk, 0, nullptr, failAfter);
        QVERIFY(!app.copyErrors().isEmpty());
        QVERIFY(disk.cutNow());

        QString why;
        const QString survivor = disk.mountSurvivor(&why);
        QVERIFY2(!survivor.isNull(), qPrintable(why));
        const QString kept = survivor + backup.mid(disk.mountPoint.size()) + QStringLiteral("/source");
        const QStringList items = sourceItems(source);
        const CopyLosses losses(
            items,
            [&](const QString &item) {
                const QString copied = kept + QLatin1Char('/') + item;
                const QString original = source + QLatin1Char('/') + item;
                struct stat copiedStatus, status;
                return ::lstat(QFile::encodeName(copied).constData(), &copiedStatus) == 0
                    && ::lstat(QFile::encodeName(original).constData(), &status) == 0
                    && differenceFromSource(copied, copiedStatus, original, status).isEmpty();
            },
            [&](const QString &item) { return entryOfItemOrFolder(app.copyErrors(), source, item); });
        qInfo("flushes failing after %d, %lld items: %s", failAfter, qlonglong(items.size()), qPrintable(losses.text()));
        QVERIFY2(losses.lostUntold.isEmpty(), qPrintable(losses.lostUntold.mid(0, 5).join(QLatin1String(", "))));
    }
};

TOLVA_WORKER_TEST_MAIN(TestPowerCut)
#include "tst_powercut.moc"
