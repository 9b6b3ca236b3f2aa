/*
 * Tests how settings are loaded and saved by launching a separate probe program for each start.
 * Each launch gets its own config folder and home folder inside a fresh temporary folder. The test
 * reads back the JSON object the probe prints and the INI file it leaves behind. start() drops the
 * test's own QSettings handle before the launch so the probe sees what the test stored, and
 * stored() reopens and syncs the file afterwards, so tests alternate between writing through
 * stored() and calling start(). defaultSourcesIsHome alone calls the code in this process, with
 * HOME changed only inside a scope.
 */
#include "scopedenv.h"
#include "splashthread.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

// Each "start" runs the settings probe as its own process, with a settings
// folder and a home folder of the test's own.
class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test slot, so no test sees another test's config file or home
    // folder.
    void init();

    void firstStart();
    void storedValuesKept();
    void emptyStoredListGivesHome();
    void defaultSourcesIsHome();
    void storedHotKeySurvivesStarts();
    void bundlePathRewrittenAtEveryStart();
    void startWithoutTargetStaysWithoutTarget();
    void sourcesWrittenInKeyOrder();

private:
    QJsonObject start(const QStringList &arguments = {}, const QString &program = QString());
    QSettings *stored();

    // Holds the config folder and the home folder of the current test, and is replaced in init.
    QScopedPointer<QTemporaryDir> scratch;
    // Opened lazily by stored(); start() must reset it so its pending writes reach the disk before
    // the probe reads them.
    QScopedPointer<QSettings> file;
    QString home;
    // Uses the probe found as test data if there is one, and otherwise the one beside the test
    // binary.
    const QString probe = QFINDTESTDATA("settingsprobe").isEmpty()
        ? QCoreApplication::applicationDirPath() + QLatin1String("/settingsprobe")
        : QFINDTESTDATA("settingsprobe");
};

void SettingsTest::init()
{
    // The handle is released before the old scratch folder is destroyed on the next line, so none
    // of its writes land in that folder after removal.
    file.reset();
    scratch.reset(new QTemporaryDir);
    QVERIFY(scratch->isValid());
    home = scratch->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
}

QJsonObject SettingsTest::start(const QStringList &arguments, const QString &program)
{
    // Without this reset, values set through stored() could still be held in memory and the probe
    // would start from an older file.
    file.reset(); // write out what the test stored before the start
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The probe's file then lands at config/Tolva/TolvaBackup.conf under scratch, the path that
    // stored() opens.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch->filePath(QStringLiteral("config")));
    // The default source list follows HOME, so tests expect the test's own home folder as the
    // single source.
    env.insert(QStringLiteral("HOME"), home);
    // Lets the probe build its application without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Stderr goes straight to the test log, so stdout carries only the JSON.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program.isEmpty() ? probe : program, arguments);
    // A timeout of 30 seconds or a nonzero exit gives an empty object, and the tests check that
    // with isEmpty or fail on the comparisons.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << "settings probe failed" << process.errorString();
        return {};
    }
    // Output that is not a JSON object also yields an empty object.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QSettings *SettingsTest::stored()
{
    if (!file) {
        file.reset(new QSettings(scratch->filePath(QStringLiteral("config/Tolva/TolvaBackup.conf")),
                                 QSettings::IniFormat));
    }
    // sync() writes any pending changes and also reloads what the probe wrote since the last read.
    file->sync();
    return file.get();
}

// A missing or non-array "sources" value gives an empty list.
static QStringList sourcesOf(const QJsonObject &loaded)
{
    QStringList sources;
    for (const QJsonValue &value : loaded.value(QLatin1String("sources")).toArray())
        sources.append(value.toString());
    return sources;
}

void SettingsTest::firstStart()
{
    const QJsonObject loaded = start();
    QVERIFY(!loaded.isEmpty());
    QVERIFY(loaded.value(QLatin1String("targetIsNull")).toBool());
    QCOMPARE(loaded.value(QLatin1String("name")).toString(), QStringLiteral("-MyBackup-"));
    QCOMPARE(sourcesOf(loaded), QStringList{home});

    QSettings *settings = stored();
    QCOMPARE(settings->value("tolvabackup/daemon/hotkeycode").toInt(), 1);
    QCOMPARE(settings->value("tolvabackup/daemon/hotkeymodifier").toInt(), 4096);
    // The expected path is two folders above the probe's folder: a probe at
    // /x/usr/bin/settingsprobe gives /x.
    QDir bundle(QFileInfo(probe).absolutePath());
    bundle.cdUp();
    bundle.cdUp();
    QCOMPARE(settings->value("tolvabackup/daemon/applicationpath").toString(),
             bundle.absolutePath());
    QCOMPARE(settings->value("tolvabackup/backupFolderName").toString(),
             QStringLiteral("-MyBackup-"));
    QCOMPARE(settings->value("tolvabackup/sourcePaths").toStringList(), QStringList{home});
}

void SettingsTest::storedValuesKept()
{
    stored()->setValue("tolvabackup/targetPath", "/media/disk/Backups");
    stored()->setValue("tolvabackup/backupFolderName", "-Work, Photos-");
    // The stored list holds a duplicate, a comma and a non-ASCII letter.
    stored()->setValue("tolvabackup/sourcePaths",
                       QStringList{"/srv/b", "/srv/a, with comma", "/srv/b", "/srv/Ü"});

    const QJsonObject loaded = start();
    QCOMPARE(loaded.value(QLatin1String("target")).toString(),
             QStringLiteral("/media/disk/Backups/"));
    QCOMPARE(loaded.value(QLatin1String("name")).toString(), QStringLiteral("-Work, Photos-"));
    // Loading sorts the list and drops the duplicate "/srv/b", so three entries remain, and the
    // target gains a trailing slash.
    QCOMPARE(sourcesOf(loaded), (QStringList{"/srv/a, with comma", "/srv/b", "/srv/Ü"}));

    // Written back as loaded; the target keeps its trailing slash.
    QCOMPARE(stored()->value("tolvabackup/targetPath").toString(),
             QStringLiteral("/media/disk/Backups/"));
    QCOMPARE(stored()->value("tolvabackup/sourcePaths").toStringList(),
             (QStringList{"/srv/a, with comma", "/srv/b", "/srv/Ü"}));
}

void SettingsTest::emptyStoredListGivesHome()
{
    stored()->setValue("tolvabackup/sourcePaths", QStringList{"/srv/a"});
    // The probe reports the list it loaded, while the file afterwards holds an empty list.
    QCOMPARE(sourcesOf(start({"--remove-sources"})), QStringList{"/srv/a"});
    QCOMPARE(stored()->value("tolvabackup/sourcePaths").toStringList(), QStringList());
    // An empty stored list falls back to home on the next start.
    QCOMPARE(sourcesOf(start()), QStringList{home});
}

void SettingsTest::defaultSourcesIsHome()
{
    const QString someone = scratch->filePath(QStringLiteral("someone"));
    QStringList sources;
    {
        // HOME is changed only inside this block; the folder "someone" is never created.
        const ScopedEnv otherHome("HOME", someone.toUtf8());
        sources = defaultSources();
    }
    QCOMPARE(sources, QStringList{someone});
}

void SettingsTest::storedHotKeySurvivesStarts()
{
    // Only the code is stored, and the modifier is left to its default.
    stored()->setValue("tolvabackup/daemon/hotkeycode", 3);
    start();
    start();
    // The stored code outlives two starts, and the missing modifier is filled with 4096.
    QCOMPARE(stored()->value("tolvabackup/daemon/hotkeycode").toInt(), 3);
    QCOMPARE(stored()->value("tolvabackup/daemon/hotkeymodifier").toInt(), 4096);
}

void SettingsTest::bundlePathRewrittenAtEveryStart()
{
    stored()->setValue("tolvabackup/daemon/applicationpath", "/old/place/Tolva Backup");
    // The name has a space and a non-ASCII letter.
    const QString bundle = scratch->filePath(QStringLiteral("Moved Bündel"));
    QVERIFY(QDir().mkpath(bundle + QLatin1String("/usr/bin")));
    const QString moved = bundle + QLatin1String("/usr/bin/tolvabackup");
    // Copying the probe to bundle/usr/bin/tolvabackup makes bundle the folder two levels up.
    QVERIFY(QFile::copy(probe, moved));

    QVERIFY(!start({}, moved).isEmpty());
    // The old stored path is replaced by the new location.
    QCOMPARE(stored()->value("tolvabackup/daemon/applicationpath").toString(), bundle);
}

void SettingsTest::startWithoutTargetStaysWithoutTarget()
{
    // A first start that ends before any target is known writes no target
    // back that a later start could mistake for the root folder.
    start();
    const QJsonObject loaded = start();
    // The second start still has no target after the first one wrote its settings back.
    QVERIFY(loaded.value(QLatin1String("targetIsNull")).toBool());

    start({"--target", "/media/disk"});
    // A target given on one start is read back on the next with a slash added.
    QCOMPARE(start().value(QLatin1String("target")).toString(), QStringLiteral("/media/disk/"));
}

void SettingsTest::sourcesWrittenInKeyOrder()
{
    stored()->setValue("tolvabackup/targetPath", "/media/disk/");
    // The sources are added in a different order from the one in which they are written.
    start({"--remove-sources", "--add", "/srv/zeta", "--add", "/srv/Alpha", "--add", "/srv/beta"});
    // The list is stored sorted, not in the order the sources were added.
    QCOMPARE(stored()->value("tolvabackup/sourcePaths").toStringList(),
             (QStringList{"/srv/Alpha", "/srv/beta", "/srv/zeta"}));
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
