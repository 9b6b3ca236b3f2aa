#include "settingsdomain.h"
#include "xtestsupport.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <csignal>

namespace {

void storePath(const QString &path)
{
    QSettings settings{QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product)};
    settings.setValue(QLatin1String(TolvaSettings::applicationPathKey), path);
}

} // namespace

// The real tolvabackupd executable under Xvfb, seen only from outside: its
// exit status, its grabs and the programs it starts.
class TolvabackupdTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runsUntilEnded();
    void keyTakenElsewhere();
    void noDisplay();

private:
    void startDaemon(const QProcessEnvironment &environment);
    bool waitUntilKeyHeld();

    XvfbServer server;
    std::unique_ptr<XTestClient> x;
    QTemporaryDir scratch;
    QProcess daemon;
};

void TolvabackupdTest::initTestCase()
{
    QVERIFY2(server.start(), "Xvfb did not start");
    x = std::make_unique<XTestClient>();
    QVERIFY(scratch.isValid());
}

void TolvabackupdTest::init()
{
    QSettings(QLatin1String(TolvaSettings::organisation), QLatin1String(TolvaSettings::product))
        .clear();
}

void TolvabackupdTest::cleanup()
{
    if (daemon.state() != QProcess::NotRunning) {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
}

void TolvabackupdTest::startDaemon(const QProcessEnvironment &environment)
{
    daemon.setProcessEnvironment(environment);
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon.start(QStringLiteral(TOLVA_TOLVABACKUPD), {});
    QVERIFY(daemon.waitForStarted(5000));
}

// Grabbing the key to see whether it is taken could itself refuse the
// launcher's grab; pressing it and seeing a bundle start cannot.
bool TolvabackupdTest::waitUntilKeyHeld()
{
    const QString probe = scratch.filePath(QStringLiteral("probe"));
    if (!makeStubBundle(probe))
        return false;
    storePath(probe);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!pressKeys({QStringLiteral("ctrl+s")}))
            return false;
        if (QTest::qWaitFor([&] { return !stubRuns(probe).isEmpty(); }, 200))
            return true;
    }
    return false;
}

// The smoke start: it takes Control+S, opens the bundle the settings name at
// each press, and runs until it is ended.
void TolvabackupdTest::runsUntilEnded()
{
    const QString first = scratch.filePath(QStringLiteral("first/Tolva Backup"));
    const QString second = scratch.filePath(QStringLiteral("Zoë's/Tolva Backup 日本"));
    QVERIFY(makeStubBundle(first));
    QVERIFY(makeStubBundle(second));

    startDaemon(QProcessEnvironment::systemEnvironment());
    QVERIFY(waitUntilKeyHeld());
    storePath(first);
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(first), QStringList{QStringLiteral("ran 0")});
    // Started in a session of its own, and waited for once it ended.
    QTRY_COMPARE(stubSession(first).size(), 2);
    QCOMPARE(stubSession(first).at(0), stubSession(first).at(1));
    QTRY_COMPARE(childProcesses(daemon.processId()), QStringList());

    storePath(second); // read by the running launcher at the next press
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(second), QStringList{QStringLiteral("ran 0")});
    QCOMPARE(stubRuns(first).size(), 1);

    QCOMPARE(daemon.state(), QProcess::Running);
    ::kill(pid_t(daemon.processId()), SIGTERM);
    QVERIFY(daemon.waitForFinished(5000));
    QCOMPARE(daemon.exitStatus(), QProcess::CrashExit); // ended by the signal
    QTRY_COMPARE(x->variantsHeldElsewhere(XK_s, XCB_MOD_MASK_CONTROL), 0);
}

void TolvabackupdTest::keyTakenElsewhere()
{
    QVERIFY(x->holdKey(XK_s, XCB_MOD_MASK_CONTROL));
    startDaemon(QProcessEnvironment::systemEnvironment());
    QVERIFY(daemon.waitForFinished(5000));
    x->releaseKey(XK_s, XCB_MOD_MASK_CONTROL);
    QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(daemon.exitCode(), 1);
}

void TolvabackupdTest::noDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    startDaemon(environment);
    QVERIFY(daemon.waitForFinished(5000));
    QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
    QCOMPARE(daemon.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TolvabackupdTest)
#include "tst_tolvabackupd.moc"
