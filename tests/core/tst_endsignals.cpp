// SIGTERM, SIGINT and SIGHUP caught: the process lives on and the call
// comes in the GUI thread's event loop, nested loops included.

#include "platform/endsignals.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class EndSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachSignalCalls_data();
    void eachSignalCalls();
    void callsInsideANestedLoop();
    void signalsInARowDoNoHarm();
    void fromAnotherThread();

private:
    int calls = 0;
    bool inGuiThread = true;
};

void EndSignalsTest::initTestCase()
{
    onEndSignals(this, [this] {
        ++calls;
        inGuiThread = inGuiThread && QThread::currentThread() == thread();
    });
}

void EndSignalsTest::init()
{
    calls = 0;
}

void EndSignalsTest::eachSignalCalls_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void EndSignalsTest::eachSignalCalls()
{
    QFETCH(int, signalNumber);
    QCOMPARE(::kill(::getpid(), signalNumber), 0);
    // Not from inside the handler: only once the loop runs.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QVERIFY(inGuiThread);
}

void EndSignalsTest::callsInsideANestedLoop()
{
    QEventLoop nested;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, &nested, [&nested] { nested.exit(1); });
    giveUp.start(5000);
    QTimer::singleShot(0, this, [this, &nested] {
        ::kill(::getpid(), SIGTERM);
        // The call must come while the nested loop runs, as a box's does.
        QTimer *poll = new QTimer(&nested);
        connect(poll, &QTimer::timeout, &nested, [this, &nested] {
            if (calls > 0)
                nested.exit(0);
        });
        poll->start(1);
    });
    QCOMPARE(nested.exec(QEventLoop::DialogExec), 0);
    QCOMPARE(calls, 1);
}

void EndSignalsTest::signalsInARowDoNoHarm()
{
    // A second signal while the first is handled, or many before the loop
    // runs: the process stays, and the calls come at most once each.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY(calls >= 1);
    QVERIFY(calls <= 100);
    const int seen = calls;
    QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QTRY_COMPARE(calls, seen + 1);
}

void EndSignalsTest::fromAnotherThread()
{
    // Whichever thread the handler runs in, the call comes in this one.
    QThread *sender = QThread::create([] { ::raise(SIGINT); });
    sender->start();
    QVERIFY(sender->wait(5000));
    delete sender;
    QTRY_COMPARE(calls, 1);
    QVERIFY(inGuiThread);
}

QTEST_GUILESS_MAIN(EndSignalsTest)
#include "tst_endsignals.moc"
