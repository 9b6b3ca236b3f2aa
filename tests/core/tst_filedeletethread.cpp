// The deletion engine on real trees: its events, what it removes and what
// it records, and pausing and stopping it.

#include "workertesting.h"

#include "filedeletethread.h"
#include "treewalks.h"
#include "platform/shownpath.h"

#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

const QEvent::Type deleted = DeleteDoneEvent::eventType;

bool exists(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// What is mounted inside an old backup, and which walk removes the backup.
enum class Mounted { BindSameFileSystem, OtherFileSystem, BindFile };
enum class Removal { DeletionRun, RemoveDirectory };
// What a name of the target that matches a backup is, when it is no folder
// of the target's disk.
enum class OffTheTarget { BindMount, OtherFileSystem, Link };
// Where the folders of a restricted mode are: in the old backup, or
// elsewhere, reached through a link or a bind mount inside it.
enum class Restricted { Inside, ThroughLink, BindMounted };

} // namespace

Q_DECLARE_METATYPE(Mounted)
Q_DECLARE_METATYPE(Removal)
Q_DECLARE_METATYPE(OffTheTarget)
Q_DECLARE_METATYPE(Restricted)

class TestFileDeleteThread : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<QTemporaryDir> scratch;
    QString root, target;

    void setCandidates(const QMap<QString, DeleteCandidate> &candidates)
    {
        app.deleteCandidates() = candidates;
    }

    // A whole run of the selected candidates, to its done event.
    void runDeletion(EventRecorder &recorder)
    {
        FileDeleteThread deletion(app);
        deletion.startFor(&recorder);
        [&] { QTRY_COMPARE(recorder.count(deleted), 1); }();
        deletion.wait();
    }

private slots:
    void init()
    {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        root = scratch->path();
        target = root + QStringLiteral("/target/");
        makeFolder(target);
        app.setTargetPath(target);
        app.deleteErrors() = QStringList{QStringLiteral("stale")};
    }

    void cleanup()
    {
        // Let QTemporaryDir remove what a failed case left restricted.
        makeRemovable(root);
        scratch.reset();
    }

    void progress_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("measuredShare"); // of what the tree takes, in percent
        QTest::addColumn<QList<int>>("percents");
        QTest::newRow("10/30/100") << true << 100 << QList<int>{10, 30, 100};
        QTest::newRow("stale total") << true << 50 << QList<int>{20, 60, 200};
        QTest::newRow("total 0") << true << 0 << QList<int>{};
        QTest::newRow("nothing selected") << false << 100 << QList<int>{};
    }

    void progress()
    {
        QFETCH(bool, selected);
        QFETCH(int, measuredShare);
        QFETCH(QList<int>, percents);
        // Files of 1, 2 and 7 MiB: the two folders' blocks are too few to
        // move a percentage.
        const QString old = target + QStringLiteral("2003-05-01-Test-01");
        makeFolder(old + QStringLiteral("/B"));
        writeFile(old + QStringLiteral("/a"), 1 << 20);
        writeFile(old + QStringLiteral("/B/b"), 2 << 20);
        writeFile(old + QStringLiteral("/c"), 7 << 20);
        const quint64 measured = directorySize(old) * quint64(measuredShare) / 100;
        const QString kept = target + QStringLiteral("2003-05-02-Test-01");
        makeFolder(kept);
        writeFile(kept + QStringLiteral("/k"), 10);
        setCandidates({{QStringLiteral("2003-05-01-Test-01"), DeleteCandidate{true, selected, measured}},
                       {QStringLiteral("2003-05-02-Test-01"), DeleteCandidate{true, false, 10}}});

        EventRecorder recorder;
        runDeletion(recorder);

        // Files in listing order, ignoring case: a, B/b, c.
        const QStringList paths{old + QStringLiteral("/a"), old + QStringLiteral("/B/b"),
                                old + QStringLiteral("/c")};
        EventList expected;
        for (int i = 0; i < percents.size(); ++i)
            expected << deleteProgress(percents[i], paths[i]);
        expected << deleteProgress(100, QString()) << plainEvent(deleted);
        QCOMPARE(recorder.events, expected);
        QCOMPARE(app.deleteErrors(), QStringList());
        QCOMPARE(exists(old), !selected);
        QVERIFY(exists(kept + QStringLiteral("/k")));
    }

    void unremovableFile()
    {
        if (!permissionsApply(root))
            QSKIP("this process writes past file permissions (root with DAC override)");
        const QString old = target + QStringLiteral("2003-05-01-Test-01");
        const QString deep = old + QStringLiteral("/x/y");
        makeFolder(deep);
        writeFile(old + QStringLiteral("/a"), 100);
        writeFile(deep + QStringLiteral("/stuck"), 100);
        // A folder of the user's own would be made writable first.
        const OtherUsersFolder locked(deep, 0555);
        if (!locked.given)
            QSKIP("only root gives a folder to another user");
        const quint64 measured = directorySize(old);
        setCandidates({{QStringLiteral("2003-05-01-Test-01"), DeleteCandidate{true, true, measured}}});
        // Each folder counts as it is entered; the file that stays does not.
        const quint64 a = blocksOf({old + QStringLiteral("/a")});
        const quint64 folders = blocksOf({old, old + QStringLiteral("/x"), deep});

        EventRecorder recorder;
        runDeletion(recorder);
        QCOMPARE(recorder.events,
                 (EventList{deleteProgress(progressPercent(blocksOf({old}) + a, measured), old + QStringLiteral("/a")),
                            deleteProgress(progressPercent(folders + a, measured), deep + QStringLiteral("/stuck")),
                            deleteProgress(100, QString()), plainEvent(deleted)}));
        QCOMPARE(app.deleteErrors(),
                 QStringList({deep + QStringLiteral("/stuck"), deep, old + QStringLiteral("/x"), old}));
        QVERIFY(!exists(old + QStringLiteral("/a")));
        QVERIFY(exists(deep + QStringLiteral("/stuck")));
    }

    // Measurement and deletion agree on what a tree frees, whatever its
    // names and depth: the last file's event reaches 100 exactly.
    void hostileTrees_data()
    {
        QTest::addColumn<QByteArrayList>("files");
        QTest::newRow("names that are not UTF-8")
            << QByteArrayList{"bad\xff\xfename", "dir\xe9/inner"};
        QTest::newRow("path over PATH_MAX") << QByteArrayList{pathOverPathMax("deep")};
        QTest::newRow("links to a folder and a file")
            << QByteArrayList{"to-outside", "to-precious"};
        QTest::newRow("names alike but for bytes that are not UTF-8") << QByteArrayList{"bad\xff", "bad\xfe"};
    }

    void hostileTrees()
    {
        QFETCH(QByteArrayList, files);
        const QString outside = root + QStringLiteral("/outside");
        makeFolder(outside);
        // Far more than the tree takes: it must never be counted.
        const qint64 precious = qint64(4) << 20;
        writeFile(outside + QStringLiteral("/precious"), precious);
        const QString name = QStringLiteral("2003-05-01-Test-01");
        const QString old = target + name;
        makeFolder(old);
        for (const QByteArray &file : files) {
            if (file == "to-outside")
                makeLink(outside, old + QStringLiteral("/to-outside"));
            else if (file == "to-precious")
                makeLink(outside + QStringLiteral("/precious"), old + QStringLiteral("/to-precious"));
            else
                makeBelow(old, file, QByteArray(100, 'x'));
        }
        const quint64 measured = directorySize(old);
        QVERIFY(measured > 0 && measured < quint64(precious));
        setCandidates({{name, DeleteCandidate{true, true, measured}}});

        EventRecorder recorder;
        runDeletion(recorder);
        QCOMPARE(app.deleteErrors(), QStringList());
        QVERIFY(!exists(old));
        QCOMPARE(QFileInfo(outside + QStringLiteral("/precious")).size(), precious);
        QCOMPARE(recorder.events.size(), files.size() + 2);
        QCOMPARE(recorder.events.at(files.size() - 1).percent, 100);
        // Each file's event names it by a path of its own, one that leads
        // back to its bytes.
        QSet<QByteArray> told, removed;
        for (qsizetype i = 0; i < files.size(); ++i) {
            told << Platform::nativePath(recorder.events.at(i).fileName);
            removed << QFile::encodeName(old) + '/' + files.at(i);
        }
        QCOMPARE(told, removed);
    }

    // The measurement, the deletion and the removal of an unfinished backup
    // keep to the old backup's own mount: what is mounted inside it, even a
    // folder of the same file system bind-mounted there, is neither counted
    // nor entered, and the deletion names the mount point.
    void mountsInsideStay_data()
    {
        QTest::addColumn<Mounted>("mounted");
        QTest::addColumn<Removal>("removal");
        const std::pair<const char *, Mounted> mounts[] = {
            {"bind mount, same file system", Mounted::BindSameFileSystem},
            {"tmpfs", Mounted::OtherFileSystem},
            {"bind-mounted file", Mounted::BindFile},
        };
        for (const auto &[name, mounted] : mounts) {
            QTest::addRow("%s, deletion", name) << mounted << Removal::DeletionRun;
            QTest::addRow("%s, removeDirectory", name) << mounted << Removal::RemoveDirectory;
        }
    }

    void mountsInsideStay()
    {
        QFETCH(Mounted, mounted);
        QFETCH(Removal, removal);
        QString why;
        if (!TestMount::possible(&why))
            QSKIP(qPrintable(why));
        const QString name = QStringLiteral("2003-05-01-Test-01");
        const QString old = target + name;
        const QString keep = old + QStringLiteral("/keep");
        makeFolder(keep);
        writeFile(old + QStringLiteral("/a"), 100);
        writeFile(keep + QStringLiteral("/b"), 200);
        writeFile(keep + QStringLiteral("/z"), 300); // listed after the mount point
        const QString outside = root + QStringLiteral("/outside");
        makeFolder(outside);
        const QStringList precious{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};

        QString point = keep + QStringLiteral("/mnt");
        std::unique_ptr<TestMount> mount;
        QStringList kept; // paths that must survive, as seen through the mount
        if (mounted == Mounted::BindFile) {
            writeFile(outside + QStringLiteral("/file"), 4000);
            point = keep + QStringLiteral("/mounted-file");
            writeFile(point, 0);
            mount = std::make_unique<TestMount>(outside + QStringLiteral("/file"), point);
            kept << point;
        } else {
            makeFolder(point);
            if (mounted == Mounted::BindSameFileSystem) {
                for (const QString &file : precious)
                    writeFile(outside + QLatin1Char('/') + file, 1000);
                mount = std::make_unique<TestMount>(outside, point);
            } else {
                mount = std::make_unique<TestMount>(QString(), point);
                for (const QString &file : precious)
                    writeFile(point + QLatin1Char('/') + file, 1000);
            }
            for (const QString &file : precious)
                kept << point + QLatin1Char('/') + file;
        }
        if (!mount->failure.isEmpty())
            QSKIP(qPrintable(mount->failure));

        // What is mounted inside counts nothing, nor does the folder under it.
        const quint64 tree = blocksOf({old, keep, old + QStringLiteral("/a"), keep + QStringLiteral("/b"),
                                       keep + QStringLiteral("/z")});
        QCOMPARE(directorySize(old), tree);
        if (removal == Removal::DeletionRun) {
            setCandidates({{name, DeleteCandidate{true, true, tree}}});
            EventRecorder recorder;
            runDeletion(recorder);
            QCOMPARE(app.deleteErrors(), QStringList({point, keep, old}));
        } else {
            removeDirectory(old);
        }
        for (const QString &file : std::as_const(kept))
            QVERIFY2(exists(file), qPrintable(file));
        for (const QString &file : {old + QStringLiteral("/a"), keep + QStringLiteral("/b"), keep + QStringLiteral("/z")})
            QVERIFY2(!exists(file), qPrintable(file));
        mount->unmount();
        if (mounted == Mounted::BindFile)
            QCOMPARE(QFileInfo(outside + QStringLiteral("/file")).size(), qint64(4000));
        else if (mounted == Mounted::BindSameFileSystem)
            QCOMPARE(QDir(outside).entryList(QDir::Files), precious);
    }

    // A name that matches a backup but is no folder of the target's disk:
    // neither the measurement, the deletion nor the removal of an unfinished
    // backup goes through it to what it leads to. The deletion names a mount
    // point as not deleted and removes a link as a link.
    void candidateOffTheTarget_data()
    {
        QTest::addColumn<OffTheTarget>("candidate");
        QTest::addColumn<Removal>("removal");
        const std::pair<const char *, OffTheTarget> candidates[] = {
            {"bind mount of a folder of the same disk", OffTheTarget::BindMount},
            {"another file system", OffTheTarget::OtherFileSystem},
            {"link to a folder", OffTheTarget::Link},
        };
        for (const auto &[name, candidate] : candidates) {
            QTest::addRow("%s, deletion", name) << candidate << Removal::DeletionRun;
            QTest::addRow("%s, removeDirectory", name) << candidate << Removal::RemoveDirectory;
        }
    }

    void candidateOffTheTarget()
    {
        QFETCH(OffTheTarget, candidate);
        QFETCH(Removal, removal);
        QString why;
        if (candidate != OffTheTarget::Link && !TestMount::possible(&why))
            QSKIP(qPrintable(why));
        const QString name = QStringLiteral("2003-05-01-Test-01");
        const QString old = target + name;
        const QString elsewhere = root + QStringLiteral("/elsewhere");
        makeFolder(elsewhere);
        std::unique_ptr<TestMount> mount;
        QString seen = elsewhere; // where what it leads to is seen
        if (candidate == OffTheTarget::Link) {
            makeLink(elsewhere, old);
        } else {
            makeFolder(old);
            mount = std::make_unique<TestMount>(candidate == OffTheTarget::BindMount ? elsewhere : QString(), old);
            QVERIFY2(mount->failure.isEmpty(), qPrintable(mount->failure));
            if (candidate == OffTheTarget::OtherFileSystem)
                seen = old;
        }
        const QStringList precious{seen + QStringLiteral("/a"), seen + QStringLiteral("/inner/b")};
        makeFolder(seen + QStringLiteral("/inner"));
        for (const QString &file : precious)
            writeFile(file, 1000);

        QCOMPARE(directorySize(old), quint64(0));
        if (removal == Removal::DeletionRun) {
            const QString real = target + QStringLiteral("2003-05-02-Test-01");
            makeFolder(real);
            writeFile(real + QStringLiteral("/r"), 10);
            setCandidates({{name, DeleteCandidate{true, true, 2000}},
                           {QStringLiteral("2003-05-02-Test-01"), DeleteCandidate{true, true, 10}}});
            EventRecorder recorder;
            runDeletion(recorder);
            QCOMPARE(app.deleteErrors(), candidate == OffTheTarget::Link ? QStringList() : QStringList{old});
            QVERIFY(!exists(real));
        } else {
            removeDirectory(old);
        }
        for (const QString &file : precious)
            QVERIFY2(exists(file), qPrintable(file));
    }

    // The deletion and the removal of an unfinished backup empty folders of
    // the user's own whatever their mode (a backup keeps its sources'), and
    // change the mode of no folder outside the old backup.
    void restrictedFolders_data()
    {
        QTest::addColumn<Restricted>("where");
        QTest::addColumn<int>("mode");
        QTest::addColumn<Removal>("removal");
        const std::tuple<const char *, Restricted, int> rows[] = {
            {"0555 folders", Restricted::Inside, 0555},
            {"0444 folders", Restricted::Inside, 0444},
            {"link to a 0555 folder elsewhere", Restricted::ThroughLink, 0555},
            {"0555 folder bind-mounted inside", Restricted::BindMounted, 0555},
        };
        for (const auto &[name, where, mode] : rows) {
            QTest::addRow("%s, deletion", name) << where << mode << Removal::DeletionRun;
            QTest::addRow("%s, removeDirectory", name) << where << mode << Removal::RemoveDirectory;
        }
    }

    void restrictedFolders()
    {
        QFETCH(Restricted, where);
        QFETCH(int, mode);
        QFETCH(Removal, removal);
        if (!permissionsApply(root))
            QSKIP("this process writes past file permissions (root with DAC override)");
        QString why;
        if (where == Restricted::BindMounted && !TestMount::possible(&why))
            QSKIP(qPrintable(why));
        const QString name = QStringLiteral("2003-05-01-Test-01");
        const QString old = target + name;
        const QString sub = old + QStringLiteral("/sub");
        makeFolder(sub + QStringLiteral("/deeper"));
        writeFile(old + QStringLiteral("/a"), 10);
        writeFile(sub + QStringLiteral("/b"), 10);
        const QString elsewhere = root + QStringLiteral("/elsewhere");
        makeFolder(elsewhere);
        writeFile(elsewhere + QStringLiteral("/f"), 10);
        std::unique_ptr<TestMount> mount;
        QStringList restricted{sub + QStringLiteral("/deeper"), sub, old}; // deepest first
        if (where == Restricted::ThroughLink) {
            makeLink(elsewhere, sub + QStringLiteral("/link"));
            restricted = QStringList{elsewhere};
        } else if (where == Restricted::BindMounted) {
            makeFolder(sub + QStringLiteral("/mnt"));
            mount = std::make_unique<TestMount>(elsewhere, sub + QStringLiteral("/mnt"));
            QVERIFY2(mount->failure.isEmpty(), qPrintable(mount->failure));
            restricted = QStringList{elsewhere};
        }
        for (const QString &folder : std::as_const(restricted))
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);

        if (removal == Removal::DeletionRun) {
            setCandidates({{name, DeleteCandidate{true, true, 30}}});
            EventRecorder recorder;
            runDeletion(recorder);
            const QStringList notDeleted = where == Restricted::BindMounted
                ? QStringList{sub + QStringLiteral("/mnt"), sub, old} : QStringList();
            QCOMPARE(app.deleteErrors(), notDeleted);
        } else {
            removeDirectory(old);
        }
        QCOMPARE(exists(old), where == Restricted::BindMounted);
        QVERIFY(!exists(old + QStringLiteral("/a")));
        if (where != Restricted::Inside) {
            struct stat status;
            QCOMPARE(::stat(QFile::encodeName(elsewhere).constData(), &status), 0);
            QCOMPARE(int(status.st_mode & 07777), mode);
            QVERIFY(exists(elsewhere + QStringLiteral("/f")));
        }
    }

    void folderAlreadyGone()
    {
        // Still selected from an earlier run that removed it.
        setCandidates({{QStringLiteral("2003-05-01-Test-01"), DeleteCandidate{true, true, 100}}});
        EventRecorder recorder;
        runDeletion(recorder);
        QCOMPARE(app.deleteErrors(), QStringList());
    }

    void linksAreNotFollowed()
    {
        const QString outside = root + QStringLiteral("/outside");
        makeFolder(outside);
        writeFile(outside + QStringLiteral("/precious"), 50);
        const QString old = target + QStringLiteral("2003-05-01-Test-01");
        makeFolder(old);
        makeLink(outside, old + QStringLiteral("/to-folder"));
        makeLink(outside + QStringLiteral("/precious"), old + QStringLiteral("/to-file"));
        // A candidate that is itself a link goes as a link.
        makeLink(outside, target + QStringLiteral("2003-05-02-Test-01"));
        setCandidates({{QStringLiteral("2003-05-01-Test-01"), DeleteCandidate{true, true, 100}},
                       {QStringLiteral("2003-05-02-Test-01"), DeleteCandidate{true, true, 50}}});

        EventRecorder recorder;
        runDeletion(recorder);
        QCOMPARE(app.deleteErrors(), QStringList());
        QVERIFY(!exists(old));
        QVERIFY(!exists(target + QStringLiteral("2003-05-02-Test-01")));
        QCOMPARE(QFileInfo(outside + QStringLiteral("/precious")).size(), qint64(50));
    }

    // Paused in the middle, the run has told its page every file it
    // removed: none of their events is held back while it waits.
    void pausedMidRunHasToldEveryRemoval_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("filesPerFolder");
        QTest::newRow("one folder") << 1 << 4000;
        QTest::newRow("80 folders") << 80 << 50;
    }

    void pausedMidRunHasToldEveryRemoval()
    {
        QFETCH(int, folders);
        QFETCH(int, filesPerFolder);
        const QString old = target + QStringLiteral("2003-05-01-Test-01");
        QStringList files;
        for (int f = 0; f < folders; ++f) {
            const QString folder = old + QStringLiteral("/d%1").arg(f, 2, 10, QLatin1Char('0'));
            makeFolder(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                files << folder + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'));
                writeFile(files.last(), 10);
            }
        }
        setCandidates({{QStringLiteral("2003-05-01-Test-01"),
                        DeleteCandidate{true, true, quint64(files.size()) * 10}}});

        EventRecorder recorder;
        FileDeleteThread deletion(app);
        recorder.onEvent = [&](const RecordedEvent &) {
            if (recorder.events.size() == 1)
                deletion.pause();
        };
        deletion.startFor(&recorder);
        QTRY_VERIFY(!recorder.events.isEmpty());
        // Paused now: what is removed stays so, and its events all arrive.
        const qsizetype removed = std::count_if(files.cbegin(), files.cend(),
                                                [](const QString &file) { return !exists(file); });
        QVERIFY2(removed < files.size(), "the run ended before the pause");
        QTRY_COMPARE(recorder.events.size(), removed);
        QCOMPARE(recorder.count(deleted), 0);
        for (qsizetype i = 0; i < removed; ++i)
            QCOMPARE(recorder.events.at(i).fileName, files.at(i));

        deletion.resume();
        QTRY_COMPARE(recorder.count(deleted), 1);
        deletion.wait();
        QCOMPARE(recorder.events.size(), files.size() + 2);
        QVERIFY(!exists(old));
        QCOMPARE(app.deleteErrors(), QStringList());
    }

    void pausedRun_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("resumed") << false;
        QTest::newRow("stopped while paused") << true;
    }

    void pausedRun()
    {
        QFETCH(bool, stopped);
        const QString old = target + QStringLiteral("2003-05-01-Test-01");
        makeFolder(old);
        for (int i = 0; i < 20; ++i)
            writeFile(old + QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0')), 10);
        setCandidates({{QStringLiteral("2003-05-01-Test-01"), DeleteCandidate{true, true, 200}}});

        // Closed before the run begins, the gate holds it at its first file.
        EventRecorder recorder;
        FileDeleteThread deletion(app);
        deletion.pause();
        deletion.startFor(&recorder);
        QTRY_VERIFY(holdsOpen(old)); // the run has reached the folder
        QCoreApplication::processEvents();
        QCOMPARE(recorder.events, EventList());
        QCOMPARE(QDir(old).entryList(QDir::Files).size(), 20);

        if (stopped) {
            deletion.stop();
            QCoreApplication::processEvents(); // the run has ended: whatever it posted is queued
            QCOMPARE(recorder.events, EventList());
            QCOMPARE(QDir(old).entryList(QDir::Files).size(), 20);
        } else {
            deletion.resume();
            QTRY_COMPARE(recorder.count(deleted), 1);
            deletion.wait();
            QCOMPARE(recorder.events.size(), 22);
            QVERIFY(!exists(old));
        }
        QCOMPARE(app.deleteErrors(), QStringList());
    }
};

TOLVA_WORKER_TEST_MAIN(TestFileDeleteThread)
#include "tst_filedeletethread.moc"
