// The real program, started from the bundle in the build tree on an X
// display of its own, with a loop-mounted volume on a fake USB bus, and
// used with the mouse: a cancelled start, a whole backup, the close button,
// and the translation that the locale chooses.

#include "externaldisk.h" // first: GLib's names clash with Qt's keywords

#include "loopvolumes.h"
#include "settingsdomain.h"
#include "testfiles.h"
#include "xtestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <sys/stat.h>

namespace {

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// The program's visible windows of that size: pages are 490 x 400, the
// message and no-drive boxes 400 x 190.
QList<QPair<QString, QRect>> shownWindows(const QSize &size)
{
    QList<QPair<QString, QRect>> found;
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QStringLiteral("^Tolva Backup$")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        QMap<QString, int> shell;
        const QStringList lines =
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id})
                .split(QLatin1Char('\n'));
        for (const QString &line : lines)
            shell.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        const QRect rect(shell.value(QStringLiteral("X")), shell.value(QStringLiteral("Y")),
                         shell.value(QStringLiteral("WIDTH")), shell.value(QStringLiteral("HEIGHT")));
        if (rect.size() == size)
            found.append({id, rect});
    }
    return found;
}

// Waits for a window of that size other than those in seen.
QPair<QString, QRect> waitForWindow(const QSize &size, const QStringList &seen = {}, int ms = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const auto &window : shownWindows(size)) {
            if (!seen.contains(window.first))
                return window;
        }
        QTest::qWait(50);
    }
    return {};
}

void clickAt(const QRect &window, int x, int y)
{
    // From a corner: a synchronous move onto the spot where the pointer
    // already is (a box where the last one was) was seen to wait for good.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QString::number(window.x() + x), QString::number(window.y() + y),
             QStringLiteral("click"), QStringLiteral("1")});
}

const QSize pageSize(490, 400);
const QSize boxSize(400, 190);

} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelledStartEndsWithZero();
    void localeChoosesTheTranslation_data();
    void localeChoosesTheTranslation();
    void wholeBackupByMouse();
    void closeButtonAsksFirst();
    void fullDiskByMouse();

private:
    // The program speaks as written unless the test gives it a locale.
    void start(const QString &locale = QStringLiteral("C.UTF-8"));
    QSettings settings() const
    {
        return QSettings(config.filePath(QStringLiteral("Tolva/TolvaBackup.conf")),
                         QSettings::IniFormat);
    }

    XvfbServer xvfb;
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    QTemporaryDir config;
    QTemporaryDir sources;
    QProcess program;
};

void ApplicationTest::initTestCase()
{
    QVERIFY2(ExternalDisk::inWrapper(), "run this test through umockdev-wrapper");
    REQUIRE_LOOP_VOLUME(volume);
    QVERIFY2(xvfb.start(), "Xvfb did not start");
}

void ApplicationTest::init()
{
    QDir(config.path()).removeRecursively();
    QDir().mkpath(config.path());
}

void ApplicationTest::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

void ApplicationTest::start(const QString &locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TOLVA_APPRUN), {});
    QVERIFY(program.waitForStarted(5000));
}

void ApplicationTest::cancelledStartEndsWithZero()
{
    // No disk: after the splash the program asks for one.
    start();
    const auto box = waitForWindow(boxSize);
    QVERIFY2(!box.first.isEmpty(), "the no-drive box did not show");
    clickAt(box.second, 30 + 90 + 40, 30 + 100 + 12); // its Cancel
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // The settings were written at the end all the same.
    QSettings written = settings();
    QVERIFY(written.contains(QLatin1String(TolvaSettings::sourcePathsKey)));
    QCOMPARE(written.value(QLatin1String(TolvaSettings::hotKeyCodeKey)).toInt(), 1);
}

void ApplicationTest::localeChoosesTheTranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("namePart");
    QTest::newRow("no file for the locale") << "it_IT.UTF-8" << "-MyBackup-";
    QTest::newRow("C") << "C.UTF-8" << "-MyBackup-";
    QTest::newRow("French") << "fr_FR.UTF-8" << "-MaSauvegarde-";
    QTest::newRow("French of another country") << "fr_CA.UTF-8" << "-MaSauvegarde-";
    QTest::newRow("German") << "de_DE.UTF-8" << "-MeineSicherung-";
}

// The default name part is the translation of the locale's file, or the
// text as written; a start given up at the no-drive box stores it.
void ApplicationTest::localeChoosesTheTranslation()
{
    QFETCH(QString, locale);
    QFETCH(QString, namePart);
    start(locale);
    const auto box = waitForWindow(boxSize);
    QVERIFY2(!box.first.isEmpty(), "the no-drive box did not show");
    clickAt(box.second, 30 + 90 + 40, 30 + 100 + 12); // its Cancel
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(settings().value(QLatin1String(TolvaSettings::backupFolderNameKey)).toString(), namePart);
}

void ApplicationTest::wholeBackupByMouse()
{
    ExternalDisk disk(volume.device);
    const QString documents = sources.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents + QLatin1String("/letters")));
    QFile file(documents + QLatin1String("/letters/to the bank.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300000, 'b'));
    file.close();
    QVERIFY(QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(QStringLiteral("letters/to the bank.txt"), documents + QLatin1String("/latest")));
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), QStringList{documents});
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }
    const QStringList before = QDir(volume.mountPoint).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    clickAt(main.second, 350 + 50, 165 + 12); // OK

    // The backup folder appears and fills; the success page follows.
    QString made;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(made = QDir(volume.mountPoint)
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral("-MyBackup-"))
                     .value(before.filter(QStringLiteral("-MyBackup-")).size()))
             .isEmpty(),
        15000);
    const QString copy = volume.mountPoint + QLatin1Char('/') + made + QLatin1String("/Documents");
    QProcess diff;
    QTRY_VERIFY_WITH_TIMEOUT((diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), documents, copy}),
                              diff.waitForFinished(), diff.exitCode() == 0),
                             15000);
    QTest::qWait(500);
    struct stat original, copied;
    QVERIFY(::lstat(QFile::encodeName(file.fileName()).constData(), &original) == 0);
    QVERIFY(::lstat(QFile::encodeName(copy + QLatin1String("/letters/to the bank.txt")).constData(), &copied) == 0);
    QCOMPARE(copied.st_mode & 07777, original.st_mode & 07777);
    QCOMPARE(QFileInfo(copy + QLatin1String("/latest")).symLinkTarget(),
             QFileInfo(copy + QLatin1String("/letters/to the bank.txt")).absoluteFilePath());

    // Quit on the success page ends the program without a question.
    const auto done = shownWindows(pageSize);
    QCOMPARE(done.size(), 1);
    clickAt(done.first().second, 350 + 50, 360 + 12);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(shownWindows(boxSize).isEmpty());
}

void ApplicationTest::closeButtonAsksFirst()
{
    ExternalDisk disk(volume.device);
    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    // The page is ready for the user once it has the keyboard.
    QTRY_COMPARE(xdotool({QStringLiteral("getwindowfocus")}), main.first);

    // The window manager's close request, as a close button sends it.
    const auto requestClose = [](const QString &window) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const auto atom = [connection](const char *name) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return value;
        };
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.toUInt();
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        xcb_disconnect(connection);
    };
    // A user clicks again when nothing happens; one request in three must
    // ask (under the sanitizers the first was once seen to go unanswered).
    QPair<QString, QRect> question;
    for (int attempt = 0; attempt < 3 && question.first.isEmpty(); ++attempt) {
        requestClose(main.first);
        question = waitForWindow(boxSize, {}, 4000);
    }
    QVERIFY2(!question.first.isEmpty(), "the close request asked nothing");
    QVERIFY(!shownWindows(pageSize).isEmpty()); // the page stays
    clickAt(question.second, 30 + 182 + 40, 35 + 100 + 12); // No
    QTRY_VERIFY(shownWindows(boxSize).isEmpty());
    QCOMPARE(program.state(), QProcess::Running);

    // Ctrl+Q asks the same; Yes ends the program with 0.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    const auto again = waitForWindow(boxSize);
    QVERIFY2(!again.first.isEmpty(), "Ctrl+Q asked nothing");
    clickAt(again.second, 30 + 82 + 40, 35 + 100 + 12); // Yes
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

void ApplicationTest::fullDiskByMouse()
{
    // Too little room: the oldest backup goes, the newer stays, and the
    // backup is made in the room freed.
    constexpr qint64 MiB = 1 << 20;
    ExternalDisk disk(volume.device);
    QDir target(volume.mountPoint);
    for (const QString &entry : target.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("lost+found"))
            QVERIFY(QFileInfo(target.filePath(entry)).isDir() ? QDir(target.filePath(entry)).removeRecursively()
                                                              : target.remove(entry));
    }
    const QString oldest = target.filePath(QStringLiteral("2020-01-01-MyBackup-01"));
    const QString newer = target.filePath(QStringLiteral("2020-06-01-MyBackup-01"));
    QVERIFY(writeFile(oldest + QLatin1String("/Documents/old.bin"), 5 * MiB, Fill::Data));
    QVERIFY(writeFile(newer + QLatin1String("/Documents/newer.bin"), 1 * MiB, Fill::Data));
    const qint64 room = QStorageInfo(volume.mountPoint).bytesAvailable();
    QVERIFY(writeFile(target.filePath(QStringLiteral("filler.bin")), room - 2 * MiB, Fill::Data));
    const QString documents = sources.filePath(QStringLiteral("Photos"));
    QVERIFY(writeFile(documents + QLatin1String("/summer.raw"), 4 * MiB, Fill::Data));
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), QStringList{documents});
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }

    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    clickAt(main.second, 350 + 50, 165 + 12); // OK

    // The measurement ends at once on so small a disk; its proposal follows.
    const auto proposal = waitForWindow(pageSize, {main.first});
    QVERIFY2(!proposal.first.isEmpty(), "no page followed OK");
    QTest::qWait(1000);
    const auto shown = shownWindows(pageSize);
    QCOMPARE(shown.size(), 1);
    clickAt(shown.first().second, 180 + 80, 360 + 12); // Delete

    const QString made = QStringLiteral("%1-MyBackup-01").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString copy = target.filePath(made) + QLatin1String("/Photos");
    QProcess diff;
    QTRY_VERIFY_WITH_TIMEOUT((diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), documents, copy}),
                              diff.waitForFinished(), diff.exitCode() == 0),
                             20000);
    QVERIFY(!QFileInfo::exists(oldest));
    QCOMPARE(QFileInfo(newer + QLatin1String("/Documents/newer.bin")).size(), 1 * MiB);

    QTest::qWait(500);
    const auto done = shownWindows(pageSize);
    QCOMPARE(done.size(), 1);
    clickAt(done.first().second, 350 + 50, 360 + 12); // Quit on the success page
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(ApplicationTest)
#include "tst_application.moc"
