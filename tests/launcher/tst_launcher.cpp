/*
 * Integration tests for Launcher against a real X server that XvfbServer starts. XTestClient plays
 * the window manager by setting the root's active window, and it plays a rival client by holding
 * keys. FakeWindow runs the fakewindow helper, and stub bundles record each run. init stores
 * Control+S and a fresh stub bundle for each test function, and it clears the active window, the
 * start marker and the collected log. Once startLauncher has run, X events reach the launcher
 * through a QSocketNotifier or an explicit settle(). The checks then count the hot-key grabs,
 * which are 4 while the key is registered and 0 when it is not.
 */
#include "launcher.h"
#include "log.h"
#include "preferences.h"
#include "settingsdomain.h"
#include "xtestsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <memory>

namespace {

// Every message the launcher logs, in order. observeLog appends to it, and init clears it, so
// tests can compare exact lists.
QList<QByteArray> logged;

void observeLog(const QByteArray &text)
{
    logged.append(text);
}

// The launcher must log this text byte for byte when no hot-key code is stored.
const QByteArray codeMissing =
    "tolvabackupd could not load preferences for hotkeycode. Default : \"s\"";
const QByteArray modifierMissing =
    "tolvabackupd could not load preferences for hotkeymodifier. Default : \"controlKey\"";

// The X mask that the default stored modifier 4096 (0x1000) maps to.
constexpr std::uint16_t control = XCB_MOD_MASK_CONTROL;

// Writes to the same organisation and product scope the launcher reads. An invalid QVariant
// removes the key, which lets rows test the launcher's defaults.
void store(const char *key, const QVariant &value)
{
    QSettings settings{QLatin1String(TolvaSettings::organisation),
                       QLatin1String(TolvaSettings::product)};
    if (value.isValid())
        settings.setValue(QLatin1String(key), value);
    else
        settings.remove(QLatin1String(key));
}

} // namespace

// The launcher's parts against a real X server: the test plays the window
// manager (it sets the root's active window) and another program holding
// keys; xdotool presses the keys.
class LauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void preferences_data();
    void preferences();
    void hotKeyOpensBundle_data();
    void hotKeyOpensBundle();
    void grabFollowsActiveWindow();
    void oneLaunchPerPress_data();
    void oneLaunchPerPress();
    void fileManagerClasses_data();
    void fileManagerClasses();
    void namelessWindowIgnored();
    void activeWindowGone_data();
    void activeWindowGone();
    void activeWindowIdReused();
    void goneWindowNamedAtStart();
    void refusedOnSwitchBack();
    void refusedAtStart_data();
    void refusedAtStart();
    void keyNotOnKeyboard();
    void noDisplay_data();
    void noDisplay();
    void bundlePaths_data();
    void bundlePaths();
    void pathNamingNothing_data();
    void pathNamingNothing();
    void pathChangedAfterStart();
    void applicationPathFallback_data();
    void applicationPathFallback();
    void runningApplicationActivated();

private:
    bool startLauncher();
    int heldGrabs(std::uint32_t keysym = XK_s, std::uint16_t modifiers = control);
    int grabsOnceRegistered(bool registered);
    void settle();
    QString scratchPath(const QString &name) const { return scratch.filePath(name); }

    XvfbServer server;
    // Created only after the server is up, and reset in cleanupTestCase.
    std::unique_ptr<XTestClient> x;
    QTemporaryDir scratch;
    QString bundle;
    std::unique_ptr<Launcher> launcher;
    // The notifier's slot dereferences launcher, so cleanup resets the notifier first.
    std::unique_ptr<QSocketNotifier> notifier;
};

void LauncherTest::initTestCase()
{
    // The server must run before XTestClient connects to it.
    QVERIFY2(server.start(), "Xvfb did not start");
    x = std::make_unique<XTestClient>();
    QVERIFY(scratch.isValid());
    // The helper records its starts in the directory named by TOLVA_TEST_SCRATCH, so that
    // directory must exist.
    QVERIFY(QDir().mkpath(qEnvironmentVariable("TOLVA_TEST_SCRATCH")));
    LauncherLog::setObserver(observeLog);
}

void LauncherTest::init()
{
    // Stored settings would otherwise carry from one test into the next.
    QSettings(QLatin1String(TolvaSettings::organisation), QLatin1String(TolvaSettings::product))
        .clear();
    // Each test function gets its own bundle folder. The folder is removed before the stub is
    // made, so runs left by earlier rows are not counted.
    bundle = scratchPath(QStringLiteral("%1/Tolva Backup").arg(QTest::currentTestFunction()));
    QDir(bundle).removeRecursively();
    QVERIFY(makeStubBundle(bundle));
    // Code 1 and modifier 4096 are S and control in KeyMap's terms, so every test starts from
    // Control+S unless it stores something else.
    store(TolvaSettings::hotKeyCodeKey, 1);
    store(TolvaSettings::hotKeyModifierKey, 4096);
    store(TolvaSettings::applicationPathKey, bundle);
    // With no active window the launcher is expected to hold the key, as grabFollowsActiveWindow
    // shows.
    x->setActiveWindow(XCB_WINDOW_NONE);
    // runningApplicationActivated uses this marker to tell whether AppRun ran.
    QFile::remove(qEnvironmentVariable("TOLVA_TEST_SCRATCH") + QLatin1String("/fakewindow-started"));
    logged.clear();
}

void LauncherTest::cleanup()
{
    notifier.reset();
    launcher.reset();
}

void LauncherTest::cleanupTestCase()
{
    LauncherLog::setObserver(nullptr);
    x.reset();
}

bool LauncherTest::startLauncher()
{
    // start returns 0 on success. The failure tests below expect 1.
    launcher = std::make_unique<Launcher>();
    if (launcher->start() != 0)
        return false;
    notifier = std::make_unique<QSocketNotifier>(launcher->fileDescriptor(), QSocketNotifier::Read);
    // The launcher handles X events only inside dispatchPending, so the slot calls it whenever the
    // connection's descriptor becomes readable.
    connect(notifier.get(), &QSocketNotifier::activated, this,
            [this] { launcher->dispatchPending(); });
    return true;
}

int LauncherTest::heldGrabs(std::uint32_t keysym, std::uint16_t modifiers)
{
    // Counts how many variants of the key and modifiers are held by another client, which here
    // means by the launcher.
    return x->variantsHeldElsewhere(keysym, modifiers);
}

// The probe grabs the key for a moment, so it must not meet a registration
// under way: it waits until the launcher has reached the state first.
int LauncherTest::grabsOnceRegistered(bool registered)
{
    // Returns -1 on timeout, so any comparison against 0 or 4 fails instead of hanging.
    if (!QTest::qWaitFor([&] { return launcher->hotKeyRegistered() == registered; }, 5000))
        return -1;
    return heldGrabs();
}

// Everything the server has sent the launcher so far is handled.
void LauncherTest::settle()
{
    x->sync();
    // Dispatching directly rather than waiting for the notifier lets the next check see the
    // launcher's reaction at once.
    launcher->dispatchPending();
}

void LauncherTest::preferences_data()
{
    QTest::addColumn<QVariant>("storedCode");
    QTest::addColumn<QVariant>("storedModifier");
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("keyModifier");
    QTest::addColumn<QList<QByteArray>>("messages");

    // Nothing stored means code 1 and modifier 0x1000, with one message per missing key: code
    // first, then modifier.
    QTest::newRow("nothing stored: Control+S, two messages")
        << QVariant() << QVariant() << 1u << 0x1000u
        << QList<QByteArray>{codeMissing, modifierMissing};
    QTest::newRow("only the modifier stored") << QVariant() << QVariant(0x100) << 1u << 0x100u
                                              << QList<QByteArray>{codeMissing};
    QTest::newRow("other key and modifier") << QVariant(3) << QVariant(0x900) << 3u << 0x900u
                                            << QList<QByteArray>();
    // A stored zero is a value and is not treated as missing.
    QTest::newRow("zero is a value") << QVariant(0) << QVariant(0) << 0u << 0u
                                     << QList<QByteArray>();
    // A stored value of the wrong type (text, list, or an integer past 32 bits) falls back to the
    // default without a message.
    QTest::newRow("code stored as text: ignored silently")
        << QVariant(QStringLiteral("s")) << QVariant(0x200) << 1u << 0x200u << QList<QByteArray>();
    QTest::newRow("modifier stored as text: ignored silently")
        << QVariant(2) << QVariant(QStringLiteral("controlKey")) << 2u << 0x1000u
        << QList<QByteArray>();
    QTest::newRow("code stored as a list: ignored silently")
        << QVariant(QStringList{QStringLiteral("1"), QStringLiteral("2")}) << QVariant(4096) << 1u
        << 0x1000u << QList<QByteArray>();
    QTest::newRow("code past 32 bits: ignored silently")
        << QVariant(qlonglong(1) << 40) << QVariant(4096) << 1u << 0x1000u << QList<QByteArray>();
}

void LauncherTest::preferences()
{
    QFETCH(QVariant, storedCode);
    QFETCH(QVariant, storedModifier);
    QFETCH(quint32, keyCode);
    QFETCH(quint32, keyModifier);
    QFETCH(QList<QByteArray>, messages);

    store(TolvaSettings::hotKeyCodeKey, storedCode);
    store(TolvaSettings::hotKeyModifierKey, storedModifier);
    // Only the preferences are loaded; start is never called, so no X connection is made.
    Launcher subject;
    subject.loadTolvaBackupPreferences();
    QCOMPARE(quint32(subject.hotKeySetting().keyCode), keyCode);
    QCOMPARE(quint32(subject.hotKeySetting().keyModifier), keyModifier);
    QCOMPARE(logged, messages);
}

void LauncherTest::hotKeyOpensBundle_data()
{
    QTest::addColumn<QVariant>("storedCode");
    QTest::addColumn<QVariant>("storedModifier");
    QTest::addColumn<quint32>("keysym");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("Control+S by default") << QVariant() << QVariant() << quint32(XK_s)
                                          << int(control) << QStringList{QStringLiteral("ctrl+s")};
    // Code 2 is D and 0xa00 is option (0x800) plus shift (0x200), giving Alt+Shift.
    QTest::newRow("stored Option+Shift+D")
        << QVariant(2) << QVariant(0xa00) << quint32(XK_d)
        << int(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT) << QStringList{QStringLiteral("alt+shift+d")};
    QTest::newRow("stored Command+F5") << QVariant(96) << QVariant(0x100) << quint32(XK_F5)
                                       << int(XCB_MOD_MASK_4) << QStringList{QStringLiteral("super+F5")};
    // The text code is ignored and S stays, while the integer modifier 0x800 still applies.
    QTest::newRow("code stored as text keeps S, modifier honoured")
        << QVariant(QStringLiteral("d")) << QVariant(0x800) << quint32(XK_s) << int(XCB_MOD_MASK_1)
        << QStringList{QStringLiteral("alt+s")};
    // The hot key must still launch while a lock is on. Each lock is toggled back afterwards so
    // later rows start unlocked.
    QTest::newRow("with Caps Lock on")
        << QVariant(1) << QVariant(4096) << quint32(XK_s) << int(control)
        << QStringList{QStringLiteral("Caps_Lock"), QStringLiteral("ctrl+s"),
                       QStringLiteral("Caps_Lock")};
    QTest::newRow("with Num Lock on")
        << QVariant(1) << QVariant(4096) << quint32(XK_s) << int(control)
        << QStringList{QStringLiteral("Num_Lock"), QStringLiteral("ctrl+s"),
                       QStringLiteral("Num_Lock")};
    QTest::newRow("with both locks on")
        << QVariant(1) << QVariant(4096) << quint32(XK_s) << int(control)
        << QStringList{QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock"),
                       QStringLiteral("ctrl+s"), QStringLiteral("Num_Lock"),
                       QStringLiteral("Caps_Lock")};
}

void LauncherTest::hotKeyOpensBundle()
{
    QFETCH(QVariant, storedCode);
    QFETCH(QVariant, storedModifier);
    QFETCH(quint32, keysym);
    QFETCH(int, mask);
    QFETCH(QStringList, keys);

    store(TolvaSettings::hotKeyCodeKey, storedCode);
    store(TolvaSettings::hotKeyModifierKey, storedModifier);
    QVERIFY(startLauncher());
    QCOMPARE(heldGrabs(keysym, std::uint16_t(mask)), 4);
    if (keysym != XK_s || mask != control)
        QCOMPARE(heldGrabs(XK_s, control), 0);

    QVERIFY(pressKeys(keys));
    // The stub writes one "ran 0" line per run, so exactly one run happened.
    QTRY_COMPARE(stubRuns(bundle), QStringList{QStringLiteral("ran 0")});
}

void LauncherTest::grabFollowsActiveWindow()
{
    // The key is held while a file manager, a desktop window or no window is in front. Switching
    // between two other programs changes nothing.
    FakeWindow browser;
    QVERIFY(browser.start(QStringLiteral("Firefox")));
    QVERIFY(startLauncher());
    QCOMPARE(heldGrabs(), 4); // whatever is in front at the start
    x->setActiveWindow(browser.window()); // announced again: no switch
    settle();
    QCOMPARE(heldGrabs(), 4);

    FakeWindow terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    // The first real switch to a window that is not a file manager gives the key up.
    QCOMPARE(grabsOnceRegistered(false), 0);
    QVERIFY(!launcher->hotKeyRegistered());

    // From one other program to a third: nothing changes.
    FakeWindow editor;
    QVERIFY(editor.start(QStringLiteral("Gimp")));
    settle();
    QCOMPARE(heldGrabs(), 0);
    x->setActiveWindow(browser.window());
    settle();
    QCOMPARE(heldGrabs(), 0);

    FakeWindow files;
    QVERIFY(files.start(QStringLiteral("org.gnome.Nautilus")));
    QCOMPARE(grabsOnceRegistered(true), 4);
    // Naming the same file manager again must not grab a second time.
    x->setActiveWindow(files.window()); // the file manager again: still held once
    settle();
    QCOMPARE(heldGrabs(), 4);

    x->setActiveWindow(terminal.window());
    QCOMPARE(grabsOnceRegistered(false), 0);
    FakeWindow desktop;
    // --desktop gives the window the desktop window type, which counts like a file manager
    // whatever its class.
    QVERIFY(desktop.start(QStringLiteral("Xfdesktop"), {QStringLiteral("--desktop")}));
    QCOMPARE(grabsOnceRegistered(true), 4);

    x->setActiveWindow(editor.window());
    QCOMPARE(grabsOnceRegistered(false), 0);
    // No active window at all counts like the desktop.
    x->setActiveWindow(XCB_WINDOW_NONE);
    QCOMPARE(grabsOnceRegistered(true), 4);

    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(bundle), QStringList{QStringLiteral("ran 0")});
    // None of these switches may log anything.
    QCOMPARE(logged, QList<QByteArray>());
}

void LauncherTest::oneLaunchPerPress_data()
{
    QTest::addColumn<int>("stubSeconds"); // how long the started copy lives without a window
    QTest::addColumn<bool>("pressedAgain");
    QTest::newRow("key held 2 s") << 0 << false;
    QTest::newRow("pressed again before the first window") << 5 << true;
}

void LauncherTest::oneLaunchPerPress()
{
    QFETCH(int, stubSeconds);
    QFETCH(bool, pressedAgain);
    QVERIFY(makeStubBundle(bundle, stubSeconds));
    QVERIFY(startLauncher());
    // Holding the key for 2 s, and in the second row pressing it twice more while the first
    // started copy still lives without a window, must still give one run.
    QVERIFY(holdKeys(QStringLiteral("ctrl+s"), 2000));
    if (pressedAgain)
        QVERIFY(pressKeys({QStringLiteral("ctrl+s"), QStringLiteral("ctrl+s")}));
    settle();
    QTRY_COMPARE(stubRuns(bundle).size(), 1);
    // Every start the presses caused was made within settle().
    QTRY_VERIFY(!stubStarting(bundle));
    QCOMPARE(stubRuns(bundle), QStringList{QStringLiteral("ran 0")});
    QCOMPARE(logged, QList<QByteArray>());
}

void LauncherTest::fileManagerClasses_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("fileManager");

    // Class names match exactly, so the lower-case, capitalised and suffixed rows below must not
    // count.
    for (const char *name : {"org.gnome.Nautilus", "Nautilus", "Nemo", "Caja", "Thunar", "dolphin",
                             "Pcmanfm", "pcmanfm-qt"})
        QTest::newRow(name) << QString::fromLatin1(name) << QStringList() << true;
    QTest::newRow("a desktop window") << QStringLiteral("Plasmashell")
                                      << QStringList{QStringLiteral("--desktop")} << true;
    QTest::newRow("nautilus in lower case") << QStringLiteral("nautilus") << QStringList() << false;
    QTest::newRow("Dolphin capitalised") << QStringLiteral("Dolphin") << QStringList() << false;
    QTest::newRow("Thunar with a suffix") << QStringLiteral("Thunar2") << QStringList() << false;
    QTest::newRow("a terminal") << QStringLiteral("XTerm") << QStringList() << false;
}

void LauncherTest::fileManagerClasses()
{
    QFETCH(QString, className);
    QFETCH(QStringList, options);
    QFETCH(bool, fileManager);

    QVERIFY(startLauncher());
    FakeWindow other;
    // A non-file-manager is put in front first, so the window under test decides whether the key
    // comes back.
    QVERIFY(other.start(QStringLiteral("Emacs")));
    QCOMPARE(grabsOnceRegistered(false), 0);

    FakeWindow window;
    QVERIFY(window.start(className, options));
    settle();
    // For a window that is not a file manager the state is already false, so this also shows that
    // the key stays released.
    QCOMPARE(grabsOnceRegistered(fileManager), fileManager ? 4 : 0);
    QCOMPARE(launcher->hotKeyRegistered(), fileManager);
}

// A window whose class cannot be had changes nothing either way; one that
// does not exist counts as no window, so the held key stays held.
void LauncherTest::namelessWindowIgnored()
{
    QVERIFY(startLauncher());
    FakeWindow nameless;
    // --no-class leaves WM_CLASS unset.
    QVERIFY(nameless.start(QString(), {QStringLiteral("--no-class")}));
    settle();
    QCOMPARE(heldGrabs(), 4);
    // An id no window has counts as no window, which keeps the already-held key.
    x->setActiveWindow(0x1fffff); // no such window
    settle();
    QCOMPARE(heldGrabs(), 4);
    // The root window has no class and is ignored, and later switches must still be seen.
    x->setActiveWindow(x->rootWindow()); // classless too; switches still heard after it
    settle();
    QCOMPARE(heldGrabs(), 4);

    FakeWindow terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    QCOMPARE(grabsOnceRegistered(false), 0);
    // A switch from the terminal to the classless window keeps the key released.
    x->setActiveWindow(nameless.window());
    settle();
    QCOMPARE(heldGrabs(), 0);
    QCOMPARE(logged, QList<QByteArray>());
}

void LauncherTest::activeWindowGone_data()
{
    QTest::addColumn<bool>("namedAfterDestruction");
    QTest::addColumn<bool>("namelessInBetween"); // then the application again: no switch
    // Window managers may keep naming the window they last activated.
    QTest::newRow("destroyed while active, still named") << false << false;
    QTest::newRow("named once destroyed, before the launcher looks") << true << false;
    QTest::newRow("destroyed after a nameless window came and went") << false << true;
}

// An active window that no longer exists is no window: the desktop is in
// front, and the hot key opens the application.
void LauncherTest::activeWindowGone()
{
    QFETCH(bool, namedAfterDestruction);
    QFETCH(bool, namelessInBetween);
    QVERIFY(startLauncher());
    // Passive windows do not make themselves active, so the test alone decides what is named.
    const QStringList passive{QStringLiteral("--passive")};
    FakeWindow application;
    QVERIFY(application.start(QStringLiteral("Tolvabackup"), passive));
    FakeWindow terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm"), passive));
    FakeWindow nameless;
    QVERIFY(nameless.start(QString(), passive + QStringList{QStringLiteral("--no-class")}));
    // When the window is named only after destruction, the terminal is in front first, so the
    // destruction itself changes nothing until the name arrives.
    x->setActiveWindow(namedAfterDestruction ? terminal.window() : application.window());
    QCOMPARE(grabsOnceRegistered(false), 0);
    if (namelessInBetween) {
        x->setActiveWindow(nameless.window());
        settle();
        x->setActiveWindow(application.window());
        settle();
        QCOMPARE(heldGrabs(), 0);
    }

    // The named window no longer exists, so the launcher must treat it as no window and grab the
    // key.
    x->destroyWindow(application.window());
    if (namedAfterDestruction)
        x->setActiveWindow(application.window());
    QCOMPARE(grabsOnceRegistered(true), 4);
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(bundle), QStringList{QStringLiteral("ran 0")});
    QCOMPARE(logged, QList<QByteArray>());
}

// The server hands a new program the ids of one that ended: a window under
// the id of an active window that was destroyed is another window.
void LauncherTest::activeWindowIdReused()
{
    QVERIFY(startLauncher());
    // Held by pointer so the program can end and a new one can start in its place.
    auto application = std::make_unique<FakeWindow>();
    QVERIFY(application->start(QStringLiteral("Tolvabackup")));
    const xcb_window_t firstId = application->window();
    QCOMPARE(grabsOnceRegistered(false), 0);
    application.reset(); // the program ends; its window stays named
    QCOMPARE(grabsOnceRegistered(true), 4);

    application = std::make_unique<FakeWindow>();
    QVERIFY(application->start(QStringLiteral("Tolvabackup")));
    // The new window must be judged as a new switch, not as the destroyed window named again.
    QCOMPARE(application->window(), firstId); // what this test is about
    QCOMPARE(grabsOnceRegistered(false), 0);
    application.reset();
    QCOMPARE(grabsOnceRegistered(true), 4);
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(bundle), QStringList{QStringLiteral("ran 0")});
}

// Started while a window that is gone is named: a new window under its id
// later is a switch like any other.
void LauncherTest::goneWindowNamedAtStart()
{
    const xcb_window_t id = x->createWindow(QStringLiteral("Tolvabackup"));
    x->setActiveWindow(id);
    x->destroyWindow(id);
    QVERIFY(startLauncher());
    QCOMPARE(grabsOnceRegistered(true), 4);

    // The second call asks for the same id, and the check confirms the server gave it back.
    QCOMPARE(x->createWindow(QStringLiteral("Tolvabackup"), id), id);
    x->setActiveWindow(id);
    QCOMPARE(grabsOnceRegistered(false), 0);
    x->destroyWindow(id);
    QCOMPARE(grabsOnceRegistered(true), 4);
}

void LauncherTest::refusedOnSwitchBack()
{
    QVERIFY(startLauncher());
    FakeWindow terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    QCOMPARE(grabsOnceRegistered(false), 0);

    // Another client holds Control+S, so the switch to Thunar cannot register, and the launcher
    // logs status 10.
    QVERIFY(x->holdKey(XK_s, control));
    FakeWindow files;
    QVERIFY(files.start(QStringLiteral("Thunar")));
    QTRY_COMPARE(logged, QList<QByteArray>{"tolvabackupd could not register hot key: 10"});
    QVERIFY(!launcher->hotKeyRegistered());
    x->releaseKey(XK_s, control);
    // After the rival lets go, no grab remains, so the launcher released the variants it had
    // managed to get.
    QCOMPARE(heldGrabs(), 0); // the variants it did get are given back

    // It tries again at the next switch to the file manager.
    x->setActiveWindow(terminal.window());
    settle();
    x->setActiveWindow(files.window());
    QCOMPARE(grabsOnceRegistered(true), 4);
    // The retry succeeds without adding a message.
    QCOMPARE(logged.size(), 1);
}

void LauncherTest::refusedAtStart_data()
{
    QTest::addColumn<int>("heldModifiers");
    QTest::newRow("Control+S held") << int(control);
    // Holding even one variant is enough to make start fail with 1.
    QTest::newRow("only its Num Lock variant held") << int(control | XCB_MOD_MASK_2);
}

void LauncherTest::refusedAtStart()
{
    QFETCH(int, heldModifiers);
    QVERIFY(x->holdKey(XK_s, std::uint16_t(heldModifiers)));
    Launcher subject;
    QCOMPARE(subject.start(), 1);
    QCOMPARE(logged, QList<QByteArray>{"tolvabackupd failed to register hotkey"});
    QVERIFY(!subject.hotKeyRegistered());
    x->releaseKey(XK_s, std::uint16_t(heldModifiers));
    QCOMPARE(heldGrabs(), 0);
}

void LauncherTest::keyNotOnKeyboard()
{
    // KeyMap gives code 63 no keysym, so there is nothing to grab.
    store(TolvaSettings::hotKeyCodeKey, 63); // Fn: no X key
    Launcher subject;
    QCOMPARE(subject.start(), 1);
    QCOMPARE(logged, QList<QByteArray>{"tolvabackupd failed to register hotkey"});
}

void LauncherTest::noDisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<int>("status");
    QTest::newRow("no DISPLAY") << QByteArray() << 5;     // XCB_CONN_CLOSED_PARSE_ERR
    QTest::newRow("no server there") << QByteArray(":65534") << 1; // XCB_CONN_ERROR
}

void LauncherTest::noDisplay()
{
    QFETCH(QByteArray, display);
    QFETCH(int, status);
    // DISPLAY is restored right after start, before any compare can fail, so later tests keep
    // their server.
    const QByteArray saved = qgetenv("DISPLAY");
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    Launcher subject;
    const int result = subject.start();
    qputenv("DISPLAY", saved);

    QCOMPARE(result, 1);
    // The first message ends with a space after the status number.
    QCOMPARE(logged,
             (QList<QByteArray>{"tolvabackupd could not install application event handler: "
                                    + QByteArray::number(status) + ' ',
                                "tolvabackupd failed to install event handlers"}));
}

void LauncherTest::bundlePaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("programItself");
    QTest::newRow("a bundle") << QStringLiteral("plain/Tolva Backup") << false;
    QTest::newRow("spaces and non-ASCII")
        << QStringLiteral("Sauvegardes de Zoë/Tolva Backup — 日本語 ü") << false;
    // The stored path can name the AppRun file itself instead of its folder.
    QTest::newRow("an executable file itself") << QStringLiteral("tools/run me ñ") << true;
}

void LauncherTest::bundlePaths()
{
    QFETCH(QString, folder);
    QFETCH(bool, programItself);
    const QString stub = scratchPath(folder);
    QVERIFY(makeStubBundle(stub));
    store(TolvaSettings::applicationPathKey,
          programItself ? stub + QLatin1String("/AppRun") : stub);

    QVERIFY(startLauncher());
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(stub), QStringList{QStringLiteral("ran 0")});
    QCOMPARE(logged, QList<QByteArray>());
}

void LauncherTest::pathNamingNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("nothing there") << QStringLiteral("missing") << ENOENT;
    QTest::newRow("a folder without AppRun") << QStringLiteral("folder") << ENOENT;
    QTest::newRow("a file that is not executable") << QStringLiteral("file") << EACCES;
    QTest::newRow("an empty path") << QStringLiteral("empty") << ENOENT;
}

void LauncherTest::pathNamingNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QString path = scratchPath(QStringLiteral("nothing/Tolva Backup ü"));
    // Each row starts from an empty parent folder.
    QDir(scratchPath(QStringLiteral("nothing"))).removeRecursively();
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(QDir().mkpath(scratchPath(QStringLiteral("nothing"))));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    } else if (kind == QLatin1String("empty")) {
        // The empty string is stored, not removed, so the launcher does not fall back to its
        // default path.
        path = QStringLiteral("");
    }
    store(TolvaSettings::applicationPathKey, path);

    QVERIFY(startLauncher());
    const QByteArray message =
        "tolvabackupd could not launch the application: " + QByteArray::number(status);
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    // Every press logs once; the launcher neither stops nor gives up the key after a failed
    // launch.
    QTRY_COMPARE(logged, QList<QByteArray>{message});
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(logged, (QList<QByteArray>{message, message}));
    // Settling and counting again shows that no late, extra message followed.
    settle();
    QCOMPARE(logged.size(), 2);
    QCOMPARE(heldGrabs(), 4); // nothing else changes
}

void LauncherTest::pathChangedAfterStart()
{
    const QString moved = scratchPath(QStringLiteral("moved/Tolva Backup"));
    QVERIFY(makeStubBundle(moved));
    QVERIFY(startLauncher());
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(bundle).size(), 1);

    // The path is read at each press, not only at start.
    store(TolvaSettings::applicationPathKey, moved);
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_COMPARE(stubRuns(moved), QStringList{QStringLiteral("ran 0")});
    QCOMPARE(stubRuns(bundle).size(), 1);
}

void LauncherTest::applicationPathFallback_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("path");
    // An absent value or one of the wrong type falls back to this fixed path.
    QTest::newRow("absent") << QVariant() << QStringLiteral("/opt/Tolva Backup");
    QTest::newRow("a list, not a string")
        << QVariant(QStringList{QStringLiteral("/a"), QStringLiteral("/b")})
        << QStringLiteral("/opt/Tolva Backup");
    QTest::newRow("a path") << QVariant(QStringLiteral("/home/zoë/Tolva Backup"))
                            << QStringLiteral("/home/zoë/Tolva Backup");
}

void LauncherTest::applicationPathFallback()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, path);
    store(TolvaSettings::applicationPathKey, stored);
    QCOMPARE(applicationPath(), path);
}

// The application's window exists: it is asked to the front and nothing is
// started; once it is gone, the bundle is started again.
void LauncherTest::runningApplicationActivated()
{
    const QString running = scratchPath(QStringLiteral("running/Tolva Backup"));
    QVERIFY(QDir().mkpath(running));
    // AppRun is the helper itself: started without arguments, it only writes the start marker.
    QVERIFY(QFile::link(fakeWindowProgram(), running + QLatin1String("/AppRun")));
    store(TolvaSettings::applicationPathKey, running);
    const QString started =
        qEnvironmentVariable("TOLVA_TEST_SCRATCH") + QLatin1String("/fakewindow-started");

    auto application = std::make_unique<FakeWindow>();
    QVERIFY(application->start(QStringLiteral("Tolvabackup"), {QStringLiteral("--passive")}));
    QVERIFY(startLauncher());
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    // Rather than starting anything, the launcher asks the running window to the front. The
    // missing marker below confirms nothing was started.
    QTRY_COMPARE(x->activationRequests(application->window()), QList<int>{2}); // as a pager
    settle();
    QVERIFY(!QFile::exists(started));

    application.reset();
    // With the window gone, the press runs AppRun again, which creates the marker.
    QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
    QTRY_VERIFY(QFile::exists(started));
    QCOMPARE(logged, QList<QByteArray>());
}

QTEST_GUILESS_MAIN(LauncherTest)
#include "tst_launcher.moc"
