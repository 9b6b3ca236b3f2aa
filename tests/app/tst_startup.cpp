// Start-up as the user meets it: the splash, the box that asks for an
// external disk, and the target chosen on a first start.

#include "externaldisk.h"
#include "loopvolumes.h"
#include "screentesting.h"
#include "settingsdomain.h"
#include "uitestmain.h"

#include <QSettings>

#include <memory>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void diskConnectedWhileAsking();
    void cancelWhileAsking();
    void firstStartTakesTheExternalVolume();
    void storedTargetStaysOnAnotherDisk();

private:
    BackupApplication &app() { return *BackupApplication::instance(); }
    QSettings settings{QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product)};
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
};

void StartupTest::initTestCase()
{
    // ExternalDisk only fakes a USB bus when umockdev's preload is active, so the whole case stops
    // here rather than failing each test in a confusing way.
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
}

// Each test starts as a first start: no stored settings and no target path. The sync writes the
// emptied store out before app().init() reads it.
void StartupTest::init()
{
    settings.clear();
    settings.sync();
    app().data().setTargetPath(QString());
}

void StartupTest::diskConnectedWhileAsking()
{
    std::unique_ptr<ExternalDisk> disk;
    BoxAnswers answers;
    answers.pushAction(
        [&](tolvadialog *box) {
            // The disk is plugged only from inside the answer to the box, so it appears after the
            // program has asked and before Retry makes it look again.
            disk = std::make_unique<ExternalDisk>(volume.device);
            clickChild(box, "retryPushButton");
        },
        "nodriveForm");

    QVERIFY(app().init());
    // Retry looked again and found the disk: the box came only once.
    QCOMPARE(answers.seen, QStringList{QStringLiteral("nodriveForm")});
    // The chosen target is the volume's mount point with a slash appended, e.g. "/mnt/loop" gives
    // "/mnt/loop/".
    QCOMPARE(app().data().targetPath(), volume.mountPoint + QLatin1Char('/'));
}

void StartupTest::cancelWhileAsking()
{
    BoxAnswers answers;
    answers.push("cancelPushButton");
    // Cancelling the box makes init() report failure.
    QVERIFY(!app().init());
    QCOMPARE(answers.seen, QStringList{QStringLiteral("nodriveForm")});
}

void StartupTest::firstStartTakesTheExternalVolume()
{
    ExternalDisk disk(volume.device);
    BoxAnswers answers;
    answers.push("cancelPushButton"); // would end the start if the box came
    QVERIFY(app().init());
    QVERIFY(answers.seen.isEmpty());
    QCOMPARE(app().data().targetPath(), volume.mountPoint + QLatin1Char('/'));
}

void StartupTest::storedTargetStaysOnAnotherDisk()
{
    const QString stored = QStringLiteral("/media/unplugged/Backups/");
    settings.setValue(QLatin1String(TolvaSettings::targetPathKey), stored);
    // Synced before init() so that the program reads this path, then keeps it although another
    // external disk is plugged.
    settings.sync();
    ExternalDisk disk(volume.device);
    QVERIFY(app().init());
    QCOMPARE(app().data().targetPath(), stored);
}

TOLVA_UI_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
