// The old-backup measurement: which folders become candidates, which are
// proposed, and what a stop leaves.

#include "workertesting.h"

#include "preparedeletethread.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

const QEvent::Type prepared = PrepareDeleteDoneEvent::eventType;

} // namespace

class TestPrepareDeleteThread : public QObject
{
    Q_OBJECT

    BackupData app;
    std::unique_ptr<QTemporaryDir> scratch;
    QString target;

    // Three old backups of 300 bytes each (four blocks on the disk, with
    // their two folders), oldest first, among entries that are not
    // candidates. Returns what each takes on the disk.
    quint64 makeOldBackups()
    {
        for (const char *name : {"2003-05-01-Test-01", "2003-05-01-Test-02", "2004-01-09-Test-01"}) {
            makeFolder(target + QLatin1String(name) + QStringLiteral("/inner"));
            writeFile(target + QLatin1String(name) + QStringLiteral("/inner/data"), 200);
            writeFile(target + QLatin1String(name) + QStringLiteral("/top"), 100);
        }
        for (const char *name : {"2003-05-01-Other-01", "2003-05-01-test-03", "2003-05-01-Test-100",
                                 "x2003-05-01-Test-04", ".2003-05-01-Test-05"})
            makeFolder(target + QLatin1String(name));
        ::sync();
        return diskUsageOf(target + QStringLiteral("2003-05-01-Test-01"));
    }

private slots:
    void initTestCase() { app.setBackupFolderName(QStringLiteral("-Test-")); }

    void init()
    {
        const QString volume = QString::fromLocal8Bit(qgetenv("TOLVA_MEASURE_VOLUME"));
        QVERIFY(!volume.isEmpty());
        if (QFileInfo::exists(volume + QStringLiteral(".unavailable")))
            QSKIP(qPrintable(QStringLiteral("no loop volume: ")
                             + QString::fromUtf8(contents(volume + QStringLiteral(".unavailable")).trimmed())));
        // Free space must hold still while a case runs: nothing else writes
        // on this volume.
        scratch = std::make_unique<QTemporaryDir>(volume + QStringLiteral("/run-XXXXXX"));
        QVERIFY(scratch->isValid());
        target = scratch->path() + QLatin1Char('/');
        app.setTargetPath(target);
        app.deleteCandidates().insert(QStringLiteral("stale"), DeleteCandidate{true, true, 1});
        Platform::setResourceForkPathFunction(nullptr);
    }

    void cleanup()
    {
        HoldAtFile::disarm();
        Platform::setResourceForkPathFunction(nullptr);
        scratch.reset();
    }

    void proposal_data()
    {
        // The shortfall in thirds of what one old backup takes, and bytes.
        QTest::addColumn<int>("thirds");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<bool>>("proposed");
        QTest::newRow("five thirds of three") << 5 << 0 << QList<bool>{true, true, false};
        QTest::newRow("exactly the oldest") << 3 << 0 << QList<bool>{true, false, false};
        QTest::newRow("a byte more") << 3 << 1 << QList<bool>{true, true, false};
        QTest::newRow("more than all") << 50 << 0 << QList<bool>{true, true, true};
        QTest::newRow("no shortfall") << 0 << 0 << QList<bool>{false, false, false};
    }

    void proposal()
    {
        QFETCH(int, thirds);
        QFETCH(int, bytes);
        QFETCH(QList<bool>, proposed);
        const quint64 each = makeOldBackups();
        QVERIFY(each >= 4 * 512);
        const quint64 shortfall = each * quint64(thirds) / 3 + quint64(bytes);
        setSourceTable(app, {{QStringLiteral("/needed"), app.freeSpace() + shortfall}});

        EventRecorder recorder;
        PrepareDeleteThread measurement(app);
        measurement.startFor(&recorder);
        QTRY_COMPARE(recorder.count(prepared), 1);
        measurement.stop();
        QCOMPARE(recorder.events, EventList{plainEvent(prepared)});

        const QStringList names{QStringLiteral("2003-05-01-Test-01"), QStringLiteral("2003-05-01-Test-02"),
                                QStringLiteral("2004-01-09-Test-01")};
        QCOMPARE(app.deleteCandidates().keys(), names);
        for (int i = 0; i < names.size(); ++i) {
            const DeleteCandidate candidate = app.deleteCandidates().value(names[i]);
            QCOMPARE(candidate.size, each);
            QCOMPARE(candidate.proposed, proposed[i]);
            QCOMPARE(candidate.selected, proposed[i]);
        }
    }

    void noCandidates_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("nothing matches") << true;
        QTest::newRow("target cannot be listed") << false;
    }

    void noCandidates()
    {
        QFETCH(bool, targetExists);
        makeFolder(target + QStringLiteral("2003-05-01-Other-01"));
        if (!targetExists)
            app.setTargetPath(target + QStringLiteral("missing"));
        setSourceTable(app, {{QStringLiteral("/needed"), 1000}});
        EventRecorder recorder;
        PrepareDeleteThread measurement(app);
        measurement.startFor(&recorder);
        QTRY_COMPARE(recorder.count(prepared), 1);
        measurement.stop();
        QVERIFY(app.deleteCandidates().isEmpty());
    }

    // A name that matches but is no folder of the target's own disk frees
    // nothing there: it is no candidate and is never measured. Named as the
    // oldest, measured through, it would cover the whole shortfall.
    void noCandidateOffTheTarget_data()
    {
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("bind mount of a folder of the same disk")
            << QStringList{"elsewhere/", "elsewhere/big", "2003-05-01-Test-00=elsewhere"} << true;
        QTest::newRow("another file system") << QStringList{"2003-05-01-Test-00!"} << true;
        QTest::newRow("link to a folder")
            << QStringList{"elsewhere/", "elsewhere/big", "2003-05-01-Test-00@elsewhere"} << false;
        QTest::newRow("a file") << QStringList{"2003-05-01-Test-00"} << false;
    }

    void noCandidateOffTheTarget()
    {
        QFETCH(QStringList, shapes);
        QFETCH(bool, mounted);
        QString why;
        if (mounted && !TestMount::possible(&why))
            QSKIP(qPrintable(why));
        const quint64 each = makeOldBackups();
        std::vector<std::unique_ptr<TestMount>> mounts;
        makeTree(scratch->path(), shapes, 5000, &mounts);
        ::sync();
        setSourceTable(app, {{QStringLiteral("/needed"), app.freeSpace() + each * 3 / 2}});

        EventRecorder recorder;
        PrepareDeleteThread measurement(app);
        measurement.startFor(&recorder);
        QTRY_COMPARE(recorder.count(prepared), 1);
        measurement.stop();

        QCOMPARE(app.deleteCandidates().keys(),
                 QStringList({QStringLiteral("2003-05-01-Test-01"), QStringLiteral("2003-05-01-Test-02"),
                              QStringLiteral("2004-01-09-Test-01")}));
        QList<bool> proposed;
        for (const DeleteCandidate &candidate : app.deleteCandidates()) {
            QCOMPARE(candidate.size, each);
            proposed << candidate.proposed;
        }
        QCOMPARE(proposed, (QList<bool>{true, true, false}));
    }

    // A stop in the middle of a large old backup: its walk goes back up at
    // once, without another file, and it gets no size cut short.
    void stopDuringAFolder()
    {
        makeOldBackups();
        const QString large = target + QStringLiteral("2003-05-01-Test-02/many/");
        makeFolder(large);
        for (int i = 0; i < 2000; ++i)
            writeFile(large + QString::number(i), 1);
        setSourceTable(app, {{QStringLiteral("/needed"), ~quint64(0) >> 1}});
        // Held at the first file of the second candidate.
        HoldAtFile::arm(QStringLiteral("-Test-02/"));

        EventRecorder recorder;
        Observed<PrepareDeleteThread> measurement(app);
        measurement.startFor(&recorder);
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        stopHeldWalk(measurement, [&] { measurement.stop(); });

        QCOMPARE(HoldAtFile::looksAfterHold(), 0);
        // The folders measured before stay; the next one is never begun.
        QCOMPARE(app.deleteCandidates().keys(), QStringList({QStringLiteral("2003-05-01-Test-01")}));
        QCoreApplication::processEvents(); // the run has ended: whatever it posted is queued
        QCOMPARE(recorder.events, EventList());
    }
};

TOLVA_WORKER_TEST_MAIN(TestPrepareDeleteThread)
#include "tst_preparedeletethread.moc"
