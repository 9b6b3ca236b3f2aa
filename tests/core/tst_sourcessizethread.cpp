// The sizing thread on real trees: what it counts, what it posts and to
// whom, and how a stop leaves the source table.

#include "workertesting.h"

#include "computesourcessizethread.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// Short names for the two event types the thread posts.
const QEvent::Type sized = SourceSizeAdvanceEvent::eventType;
const QEvent::Type sizingDone = SourceSizeDoneEvent::eventType;

// Builds an expected event list from types alone, in the given order.
EventList events(std::initializer_list<QEvent::Type> types)
{
    EventList list;
    for (QEvent::Type type : types)
        list << plainEvent(type);
    return list;
}

} // namespace

class TestSourcesSizeThread : public QObject
{
    Q_OBJECT

    BackupData app;
    // One thread object shares app across all tests, so init and cleanup must reset its receiver,
    // the source table and any walk still running.
    Observed<ComputeSourcesSizeThread> thread{app};
    std::unique_ptr<QTemporaryDir> scratch;
    QString root;

    // Reads the size the thread wrote back into the shared source table.
    quint64 sizeOf(const QString &path) const { return app.sources().value(path).size; }

    // Entries marked notComputed are the ones a pass sizes; entries with a known size are left
    // alone.
    void addUnsized(const QStringList &paths)
    {
        for (const QString &path : paths)
            app.setSourceSize(path, SourceSize::notComputed);
    }

private slots:
    void init()
    {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        root = scratch->path();
        makeFolder(root + QStringLiteral("/forks"));
        // Fork data is kept as sidecar files under root/forks, so the fork of a file can be
        // written as an ordinary file.
        SidecarForks::install(root + QStringLiteral("/forks"), {root});
        thread.setReceiver(nullptr);
        setSourceTable(app, {});
        // Waits for any pass from an earlier test to end before the next test starts one.
        thread.wait();
    }

    void cleanup()
    {
        thread.stop();
        thread.setReceiver(nullptr);
        // Puts the sidecar fork lookup back in case a test replaced it.
        Platform::setResourceForkPathFunction(&SidecarForks::path);
        // Disarms any hold left by a stop test so it cannot catch the walk of the next test.
        HoldAtFile::disarm();
        scratch.reset();
    }

    // The expected sizes are data plus fork for file (1000+300=1300) and alias (50+20=70). For
    // looped, 10+30=40: sub/f and the folder reached through the link to outside, while the self
    // and back links add nothing.
    void sizesOfTrees()
    {
        const QString file = root + QStringLiteral("/file");
        writeFile(file, 1000);
        writeFile(SidecarForks::path(file), 300);

        const QString linked = root + QStringLiteral("/linked");
        makeFolder(linked);
        writeFile(linked + QStringLiteral("/f"), 100);
        makeLink(QStringLiteral("f"), linked + QStringLiteral("/link"));

        const QString alias = root + QStringLiteral("/alias");
        makeFolder(alias);
        writeFile(alias + QStringLiteral("/a"), 50);
        writeFile(SidecarForks::path(alias + QStringLiteral("/a")), 20);
        QByteArray info(32, '\0');
        info[8] = char(0x80);
        QVERIFY(Platform::writeFinderInfo(alias + QStringLiteral("/a"), info));

        const QString looped = root + QStringLiteral("/looped");
        makeFolder(looped + QStringLiteral("/sub"));
        makeFolder(root + QStringLiteral("/outside"));
        writeFile(root + QStringLiteral("/outside/o"), 30);
        writeFile(looped + QStringLiteral("/sub/f"), 10);
        makeLink(QStringLiteral("."), looped + QStringLiteral("/self"));
        makeLink(QStringLiteral(".."), looped + QStringLiteral("/sub/back"));
        makeLink(QStringLiteral("../outside"), looped + QStringLiteral("/outside"));

        const QString gone = root + QStringLiteral("/gone");
        const QString broken = root + QStringLiteral("/broken");
        makeLink(QStringLiteral("nowhere"), broken);
        const QString known = root + QStringLiteral("/known");
        writeFile(known, 5);
        // gone never exists and broken points nowhere, so both stay notComputed; known keeps 77
        // although the file holds 5 bytes.
        addUnsized({file, linked, alias, looped, gone, broken});
        app.setSourceSize(known, 77);

        EventRecorder recorder;
        // Returns false here because no pass is under way yet.
        QCOMPARE(thread.setReceiver(&recorder), false);
        thread.start();
        // Waits for the done event to arrive through the event loop; wait() then ensures the
        // thread has finished writing the table.
        QTRY_COMPARE(recorder.count(sizingDone), 1);
        thread.wait();

        QCOMPARE(sizeOf(file), quint64(1300));
        QCOMPARE(sizeOf(linked), quint64(100));
        QCOMPARE(sizeOf(alias), quint64(70));
        QCOMPARE(sizeOf(looped), quint64(40));
        QCOMPARE(sizeOf(gone), SourceSize::notComputed);
        QCOMPARE(sizeOf(broken), SourceSize::notComputed);
        QCOMPARE(sizeOf(known), quint64(77));
        // One sized event for each of the four sources that got a size, then one done event.
        QCOMPARE(recorder.events, events({sized, sized, sized, sized, sizingDone}));
    }

    // The walk never enters the target folder, and finds every name as bytes.
    void hostileTrees_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("size");
        // kind picks the setup. In each case the 1000 bytes in target must not be counted, so only
        // the 10 bytes of a.txt plus any extra files remain.
        QTest::newRow("link to the target") << 0 << quint64(10);
        QTest::newRow("target inside the source") << 1 << quint64(10);
        // The contents "7 bytes" and "5byte" give 7 and 5.
        QTest::newRow("names that are not UTF-8") << 2 << quint64(10 + 7 + 5);
        // The file more than PATH_MAX deep holds "deep down", 9 bytes.
        QTest::newRow("path over PATH_MAX") << 3 << quint64(10 + 9);
    }

    void hostileTrees()
    {
        QFETCH(int, kind);
        QFETCH(quint64, size);
        const QString src = root + QStringLiteral("/src");
        makeFolder(src);
        writeFile(src + QStringLiteral("/a.txt"), 10);
        const QString target = kind == 1 ? src + QStringLiteral("/target") : root + QStringLiteral("/target");
        makeFolder(target);
        writeFile(target + QStringLiteral("/old-backup"), 1000);
        app.setTargetPath(target);
        if (kind == 0)
            makeLink(target, src + QStringLiteral("/to-target"));
        if (kind == 2) {
            // makeBelow takes raw bytes, so these names are not valid UTF-8.
            makeBelow(root, "src/bad\xff\xfename", "7 bytes");
            makeBelow(root, "src/dir\xe9/inner", "5byte");
        }
        if (kind == 3)
            makeBelow(root, pathOverPathMax("src"), "deep down");
        addUnsized({src});

        EventRecorder recorder;
        thread.setReceiver(&recorder);
        thread.start();
        QTRY_COMPARE(recorder.count(sizingDone), 1);
        thread.wait();
        QCOMPARE(sizeOf(src), size);
    }

    void unreadableFile()
    {
        // If permissions do not stop this process, the unreadable files would be counted and the
        // expected 100 would fail.
        if (!permissionsApply(root))
            QSKIP("this process reads past file permissions (root with DAC override)");
        const QString folder = root + QStringLiteral("/folder");
        makeFolder(folder + QStringLiteral("/closed"));
        writeFile(folder + QStringLiteral("/readable"), 100);
        writeFile(folder + QStringLiteral("/secret"), 50);
        writeFile(folder + QStringLiteral("/closed/inner"), 25);
        ::chmod(QFile::encodeName(folder + QStringLiteral("/secret")).constData(), 0);
        ::chmod(QFile::encodeName(folder + QStringLiteral("/closed")).constData(), 0);
        // 100 means neither secret (50) nor closed/inner (25) is counted; only readable is.
        addUnsized({folder});
        thread.start();
        thread.wait();
        ::chmod(QFile::encodeName(folder + QStringLiteral("/closed")).constData(), 0700);
        QCOMPARE(sizeOf(folder), quint64(100));
    }

    void nothingToSize_data()
    {
        QTest::addColumn<bool>("withReceiver");
        QTest::newRow("all sizes known") << true;
        QTest::newRow("no receiver") << false;
    }

    void nothingToSize()
    {
        // With every size known a pass only says it is done; without a
        // receiver it sizes but says nothing at all.
        QFETCH(bool, withReceiver);
        const QString file = root + QStringLiteral("/file");
        writeFile(file, 10);
        if (withReceiver)
            app.setSourceSize(file, 10);
        else
            addUnsized({file});
        EventRecorder recorder;
        if (withReceiver)
            thread.setReceiver(&recorder);
        thread.start();
        thread.wait();
        // Delivers any posted event before the comparison, so an empty list really means nothing
        // was posted.
        QCoreApplication::processEvents();
        QCOMPARE(sizeOf(file), quint64(10));
        QCOMPARE(recorder.events, withReceiver ? events({sizingDone}) : EventList());
    }

    void stopInsideLargeFolder()
    {
        const QString a = root + QStringLiteral("/a");
        const QString big = root + QStringLiteral("/big");
        const QString c = root + QStringLiteral("/c");
        for (const QString &folder : {a, big, c}) {
            makeFolder(folder);
            for (int i = 0; i < 5; ++i)
                writeFile(folder + QStringLiteral("/f%1").arg(i), 10);
        }
        addUnsized({a, big, c});

        EventRecorder recorder;
        thread.setReceiver(&recorder);
        // The walk pauses at the first entry under /big/, after a has been fully sized.
        HoldAtFile::arm(QStringLiteral("/big/"));
        thread.start();
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        // Stops the thread while the walk is paused inside big.
        stopHeldWalk(thread, [&] { thread.stop(); });

        // a is done (5 files of 10 bytes), while the partial sum of big is dropped and c is never
        // reached.
        QCOMPARE(sizeOf(a), quint64(50));
        QCOMPARE(sizeOf(big), SourceSize::notComputed);
        QCOMPARE(sizeOf(c), SourceSize::notComputed);
        // A stopped pass still posts its done event after the sized event for a.
        QTRY_COMPARE(recorder.events, events({sized, sizingDone}));

        // The next pass sizes exactly what is left.
        thread.start();
        // Waits for the second done event, the one from the new pass.
        QTRY_COMPARE(recorder.count(sizingDone), 2);
        QCOMPARE(sizeOf(big), quint64(50));
        QCOMPARE(sizeOf(c), quint64(50));
        QCOMPARE(recorder.events, events({sized, sizingDone, sized, sized, sizingDone}));
    }

    // A stop ends the walk at the next entry, not at the next folder: no
    // other file of the folder being listed is looked at.
    void stopEndsTheWalkAtTheNextEntry()
    {
        const QString big = root + QStringLiteral("/big");
        makeFolder(big);
        for (int i = 0; i < 20; ++i)
            writeFile(big + QStringLiteral("/f%1").arg(i), 10);
        addUnsized({big});

        HoldAtFile::arm(QStringLiteral("/big/"));
        thread.start();
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        stopHeldWalk(thread, [&] { thread.stop(); });
        // No other file of big was looked at after the hold.
        QCOMPARE(HoldAtFile::looksAfterHold(), 0);
        QCOMPARE(sizeOf(big), SourceSize::notComputed);
    }

    void receiverHandOff()
    {
        const QString big = root + QStringLiteral("/big");
        makeFolder(big);
        writeFile(big + QStringLiteral("/f"), 10);
        const QString later = root + QStringLiteral("/later");
        writeFile(later, 20);
        addUnsized({big, later});

        EventRecorder first;
        EventRecorder second;
        thread.setReceiver(&first);
        HoldAtFile::arm(QStringLiteral("/big/"));
        thread.start();
        QVERIFY(HoldAtFile::reached().tryAcquire(1, 10000));
        // The done event is still to come, and will come to the new receiver.
        QCOMPARE(thread.setReceiver(&second), true);
        HoldAtFile::goOn().release();
        thread.wait();
        // The sized events for big and later, and the done event, all go to the new receiver.
        QTRY_COMPARE(second.events, events({sized, sized, sizingDone}));
        QCoreApplication::processEvents();
        // The first receiver gets nothing, even after pending events are processed.
        QCOMPARE(first.events, EventList());
        // false now that the pass has ended.
        QCOMPARE(thread.setReceiver(&first), false);
    }
};

TOLVA_WORKER_TEST_MAIN(TestSourcesSizeThread)
#include "tst_sourcessizethread.moc"
