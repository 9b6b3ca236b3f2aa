// The real program, started from the installed bundle on an X display of
// its own with a fresh home folder, a loop-mounted volume on a fake USB bus,
// and used with the mouse: a cancelled start, a whole backup compared file
// by file, the close button, the end signals during a copy, the full-disk
// road, the translation each locale chooses, the French texts, and the
// bundle's launcher opening the program on its hot key.

#include "externaldisk.h" // first: GLib's names clash with Qt's keywords

#include "gatedfolder.h"
#include "loopvolumes.h"
#include "settingsdomain.h"
#include "testfiles.h"
#include "threadnames.h"
#include "xtestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QImage>
#include <QtTest>

#include <xcb/xcb.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// The program's visible windows of that size: pages are 490 x 400, the
// message and no-drive boxes 400 x 190, the splash 300 x 190.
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
const QSize splashSize(300, 190);

QString bundle()
{
    return QString::fromUtf8(qgetenv("TOLVA_BUNDLE"));
}

QString bundleFile(const char *path)
{
    return bundle() + QLatin1Char('/') + QLatin1String(path);
}

// A file's bytes by its name as bytes; null when it cannot be read.
QByteArray contentOf(const QByteArray &path)
{
    const int file = ::open(path.constData(), O_RDONLY | O_NOFOLLOW);
    if (file < 0)
        return {};
    QByteArray content("");
    char block[65536];
    ssize_t got;
    while ((got = ::read(file, block, sizeof block)) > 0)
        content.append(block, int(got));
    ::close(file);
    return got < 0 ? QByteArray() : content;
}

// Permission bits and modification time, which a backup keeps of files and
// folders alike.
void compareModeAndTime(const struct stat &sa, const struct stat &sb, const QString &shown,
                        QStringList *differences)
{
    if ((sa.st_mode & 07777) != (sb.st_mode & 07777))
        differences->append(QLatin1String("permissions of ") + shown);
    if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec)
        differences->append(QLatin1String("modification time of ") + shown);
}

// What a user would find wrong in a backup, entry by entry, names as bytes:
// a missing or extra entry, another kind, other content, other permission
// bits or modification time (of a file or a folder, the two compared
// included), a link pointing elsewhere.
void compareEntries(const QByteArray &from, const QByteArray &to, QStringList *differences)
{
    const auto names = [](const QByteArray &folder) {
        QList<QByteArray> found;
        if (DIR *listing = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(listing)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    found.append(name);
            }
            ::closedir(listing);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const QList<QByteArray> fromNames = names(from), toNames = names(to);
    if (fromNames != toNames)
        differences->append(QLatin1String("entries of ") + QString::fromLocal8Bit(to));
    for (const QByteArray &name : fromNames) {
        const QByteArray a = from + '/' + name, b = to + '/' + name;
        const QString shown = QString::fromLocal8Bit(b);
        struct stat sa, sb;
        if (::lstat(a.constData(), &sa) != 0 || ::lstat(b.constData(), &sb) != 0) {
            differences->append(QLatin1String("missing ") + shown);
            continue;
        }
        if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) {
            differences->append(QLatin1String("kind of ") + shown);
        } else if (S_ISDIR(sa.st_mode)) {
            compareModeAndTime(sa, sb, shown, differences);
            compareEntries(a, b, differences);
        } else if (S_ISLNK(sa.st_mode)) {
            char la[PATH_MAX], lb[PATH_MAX];
            const ssize_t na = ::readlink(a.constData(), la, sizeof la);
            const ssize_t nb = ::readlink(b.constData(), lb, sizeof lb);
            if (QByteArray(la, int(qMax<ssize_t>(na, 0))) != QByteArray(lb, int(qMax<ssize_t>(nb, 0))))
                differences->append(QLatin1String("link ") + shown);
        } else {
            if (contentOf(a) != contentOf(b) || contentOf(a).isNull())
                differences->append(QLatin1String("content of ") + shown);
            compareModeAndTime(sa, sb, shown, differences);
        }
    }
}

void compareTrees(const QByteArray &from, const QByteArray &to, QStringList *differences)
{
    struct stat fromFolder, toFolder;
    if (::stat(from.constData(), &fromFolder) != 0 || ::stat(to.constData(), &toFolder) != 0)
        differences->append(QLatin1String("missing ") + QString::fromLocal8Bit(to));
    else
        compareModeAndTime(fromFolder, toFolder, QString::fromLocal8Bit(to), differences);
    compareEntries(from, to, differences);
}

// A file with content, permission bits and a modification time of its own
// (whole seconds: a small ext4 volume keeps no more).
bool makeFile(const QByteArray &path, const QByteArray &content, mode_t mode, time_t modified)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0)
        return false;
    const bool written = ::write(file, content.constData(), size_t(content.size())) == content.size();
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    const bool kept = ::fchmod(file, mode) == 0 && ::futimens(file, times) == 0;
    return ::close(file) == 0 && written && kept;
}

// The program's windows as the X server shows them, for a look at the real
// program (the server's default depth of 24 bits).
QImage grabWindow(const QRect &rect)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr);
    QImage image;
    if (reply && reply->depth == 24) {
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32).copy();
    }
    free(reply);
    xcb_disconnect(connection);
    return image;
}

// True while the program's copy thread, or a thread it started (which
// takes its name), runs.
bool copyRuns(qint64 pid)
{
    return threadNames(QString::number(pid)).contains(QStringLiteral("FileCopyThread"));
}

void saveScreenshot(const QRect &rect, const QString &name)
{
    const QString folder = qEnvironmentVariable("TOLVA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        grabWindow(rect).save(QDir(folder).filePath(name + QLatin1String(".png")));
}

// The default name part of backup folders in the French translation.
QString frenchNamePart()
{
    QTranslator french;
    if (!french.load(QStringLiteral("tolvaQTbackup_fr"), bundleFile("usr/Resources")))
        return {};
    return french.translate("QObject", "-MyBackup-", "This is the default backup folder name. Keep the '-'.");
}

// The test's own look at the X server, as a window manager and a task bar
// read the program's windows.
class XLook
{
public:
    XLook() : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~XLook() { xcb_disconnect(connection); }
    XLook(const XLook &) = delete;
    XLook &operator=(const XLook &) = delete;

    xcb_window_t rootWindow() const { return root; }

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // A property's bytes; null when the window has none of that name.
    QByteArray property(xcb_window_t window, const char *name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 22),
            nullptr);
        QByteArray bytes;
        if (reply && reply->type != XCB_ATOM_NONE) {
            bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        }
        free(reply);
        return bytes;
    }

    // A property of 32-bit values (windows, atoms, cardinals).
    QList<quint32> values(xcb_window_t window, const char *name)
    {
        const QByteArray bytes = property(window, name);
        QList<quint32> found(bytes.size() / 4);
        if (!found.isEmpty())
            memcpy(found.data(), bytes.constData(), size_t(found.size()) * 4);
        return found;
    }

    // A window manager handles its requests in order: once it has answered
    // a frame-extents request, it has handled everything sent before.
    bool windowManagerCaughtUp()
    {
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = probe;
        message.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        const bool answered = QTest::qWaitFor([&] { return !property(probe, "_NET_FRAME_EXTENTS").isNull(); }, 10000);
        xcb_destroy_window(connection, probe);
        xcb_flush(connection);
        return answered;
    }

private:
    xcb_connection_t *connection;
    xcb_window_t root;
};

// A task bar's look at one of the program's windows: its class, and the
// bundle's icon, pixel for pixel, as the first image of _NET_WM_ICON.
void checkClassAndIcon(XLook &look, xcb_window_t window)
{
    QCOMPARE(look.property(window, "WM_CLASS"), QByteArray("tolvabackup\0tolvabackup\0", 24));
    const QList<quint32> icon = look.values(window, "_NET_WM_ICON");
    QVERIFY2(icon.size() > 2, "no icon");
    QVERIFY(icon[0] >= 16 && icon[1] >= 16);
    QVERIFY(quint64(icon.size()) >= 2 + quint64(icon[0]) * icon[1]);
    const QImage bundleIcon =
        QImage(bundleFile("tolvabackup.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(QSize(int(icon[0]), int(icon[1])), bundleIcon.size());
    for (int y = 0; y < bundleIcon.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(bundleIcon.constScanLine(y));
        const QList<quint32> row = icon.mid(2 + qsizetype(y) * bundleIcon.width(), bundleIcon.width());
        QVERIFY2(std::equal(row.begin(), row.end(), line), qPrintable(QStringLiteral("icon row %1").arg(y)));
    }
}

// Openbox on the test's display, until it goes out of scope.
class Openbox
{
public:
    bool start(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The umockdev preload has nothing to give a window manager.
        for (const char *name : {"LD_PRELOAD", "UMOCKDEV_DIR"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), home);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!process.waitForStarted(5000))
            return false;
        // It manages the screen once its check window names it.
        XLook look;
        return QTest::qWaitFor([&] {
            const QList<quint32> check = look.values(look.rootWindow(), "_NET_SUPPORTING_WM_CHECK");
            return process.state() == QProcess::Running && check.size() == 1
                && look.property(check.first(), "_NET_WM_NAME") == "Openbox";
        }, 15000);
    }
    ~Openbox()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    QProcess process;
};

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
    void endSignalDuringACopy_data();
    void endSignalDuringACopy();
    void endSignalDuringADeletion();
    void endSignalAtStartUp();
    void fullDiskByMouse();
    void frenchUnderAFrenchLocale();
    void launcherOpensTheProgram();
    void windowManagerSeesTheProgram();
    void firstWindowsHaveTheIcon();

private:
    // The program speaks as written unless the test gives it a locale; an
    // empty value in extra unsets that variable.
    void start(const QProcessEnvironment &extra = {});
    QString backupByMouse(const QString &namePart);
    bool emptyVolume() const;
    QSettings settings() const
    {
        return QSettings(config.filePath(QStringLiteral("Tolva/TolvaBackup.conf")),
                         QSettings::IniFormat);
    }

    XvfbServer xvfb;
    LoopVolume volume{QString::fromUtf8(qgetenv("TOLVA_DISK"))};
    QTemporaryDir config;
    QTemporaryDir home;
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
    for (const QTemporaryDir *fresh : {&config, &home}) {
        QDir(fresh->path()).removeRecursively();
        QDir().mkpath(fresh->path());
    }
    // Every test starts from an empty disk, whatever an earlier run left.
    QVERIFY(emptyVolume());
}

void ApplicationTest::cleanup()
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    QVERIFY(emptyVolume());
}

bool ApplicationTest::emptyVolume() const
{
    const QDir target(volume.mountPoint);
    // Backups hold names that are not UTF-8, which QDir cannot remove.
    for (const QString &entry : target.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("lost+found")
            && QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), target.filePath(entry)}) != 0)
            return false;
    }
    return target.entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
           == QStringList{QStringLiteral("lost+found")}
        || target.isEmpty(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

void ApplicationTest::start(const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const QString &name : extra.keys()) {
        if (extra.value(name).isEmpty())
            environment.remove(name);
        else
            environment.insert(name, extra.value(name));
    }
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(bundleFile("AppRun"), {});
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

// The main page's OK, then the success page once the backup folder matches
// its sources; returns the backup folder's name.
QString ApplicationTest::backupByMouse(const QString &namePart)
{
    // The volume starts empty: the day's first backup of the name part.
    const QString made = QDate::currentDate().toString(Qt::ISODate) + namePart + QStringLiteral("01");
    const auto main = waitForWindow(pageSize);
    if (main.first.isEmpty()) {
        qWarning("the main page did not show");
        return {};
    }
    clickAt(main.second, 350 + 50, 165 + 12); // OK

    const QString folder = volume.mountPoint + QLatin1Char('/') + made;
    // The copy page and the success page are both pages other than the main
    // one: the copy has ended once its thread (and the flusher it started) is
    // gone, and the page shown then for a while is the success page.
    QString settled;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const auto shown = shownWindows(pageSize);
        const bool ended = QFileInfo::exists(folder) && shown.size() == 1 && shown.first().first != main.first
            && !copyRuns(program.processId());
        if (ended && shown.first().first == settled)
            return made;
        settled = ended ? shown.first().first : QString();
        QTest::qWait(300);
    }
    qWarning("no backup folder %s and success page", qPrintable(made));
    return {};
}

void ApplicationTest::localeChoosesTheTranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("namePart");
    QTest::newRow("no file for the locale") << "it_IT.UTF-8" << "-MyBackup-";
    QTest::newRow("C") << "C.UTF-8" << "-MyBackup-";
    QTest::newRow("French") << "fr_FR.UTF-8" << "-Sauvegarde-";
    QTest::newRow("French of another country") << "fr_CA.UTF-8" << "-Sauvegarde-";
    QTest::newRow("German") << "de_DE.UTF-8" << "-Sicherung-";
}

// The default name part is the translation of the locale's file, or the
// text as written; a start given up at the no-drive box stores it.
void ApplicationTest::localeChoosesTheTranslation()
{
    QFETCH(QString, locale);
    QFETCH(QString, namePart);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), locale);
    start(environment);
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
    const QByteArray documents = QFile::encodeName(sources.filePath(QStringLiteral("Documents")));
    QVERIFY(QDir().mkpath(QFile::decodeName(documents + "/letters")));
    QVERIFY(QDir().mkpath(QFile::decodeName(documents + "/tools")));
    QVERIFY(makeFile(documents + "/letters/to the bank.txt", QByteArray(300000, 'b'), 0600, 1551700000));
    QVERIFY(makeFile(documents + "/letters/empty", {}, 0644, 1262304000));
    QVERIFY(makeFile(documents + "/tools/run.sh", "#!/bin/sh\necho hi\n", 0755, 1700000000));
    QVERIFY(makeFile(documents + "/caf\xe9 menu.txt", "not UTF-8", 0640, 1600000000));
    QVERIFY(::symlink("letters/to the bank.txt", (documents + "/latest").constData()) == 0);
    QVERIFY(::symlink("/nowhere/at/all", (documents + "/broken").constData()) == 0);
    // Folders of their own modes and times, set once their entries are made.
    QVERIFY(QDir().mkpath(QFile::decodeName(documents + "/private")));
    QVERIFY(makeFile(documents + "/private/diary.txt", "dear diary", 0600, 1500000000));
    QVERIFY(QDir().mkpath(QFile::decodeName(documents + "/archive/2019")));
    QVERIFY(makeFile(documents + "/archive/2019/report.txt", "kept as it was", 0444, 1560000000));
    const std::pair<const char *, mode_t> folders[] = {
        {"/private", 0700}, {"/archive/2019", 0555}, {"/archive", 0555}, {"/letters", 0750}, {"", 0755}};
    time_t modified = 1400000000;
    for (const auto &[name, mode] : folders) {
        QVERIFY(setModeAndTime(documents + name, mode, modified));
        modified += 86400;
    }
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), QStringList{QFile::decodeName(documents)});
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }

    start();
    const QString made = backupByMouse(QStringLiteral("-MyBackup-"));
    QVERIFY(!made.isEmpty());
    QStringList differences;
    compareTrees(documents, QFile::encodeName(volume.mountPoint + QLatin1Char('/') + made + QLatin1String("/Documents")),
                 &differences);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1String("; "))));

    // Quit on the success page ends the program without a question.
    const auto done = shownWindows(pageSize);
    QCOMPARE(done.size(), 1);
    saveScreenshot(done.first().second, QStringLiteral("application-success"));
    clickAt(done.first().second, 350 + 50, 360 + 12);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(shownWindows(boxSize).isEmpty());
    // The launcher will open the bundle this program was started from.
    QCOMPARE(settings().value(QLatin1String(TolvaSettings::applicationPathKey)).toString(), bundle());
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

// Two earlier backups, the oldest of 5 MiB and a newer of 1 MiB, on a volume
// left with 2 MiB free, and a source of 4 MiB in photos stored as the only
// source: the oldest backup must go to make room.
static void fillTheDisk(const QString &mountPoint, const QString &photos, QSettings &stored)
{
    constexpr qint64 MiB = 1 << 20;
    QDir target(mountPoint);
    QVERIFY(writeFile(target.filePath(QStringLiteral("2020-01-01-MyBackup-01/Documents/old.bin")), 5 * MiB, Fill::Data));
    QVERIFY(writeFile(target.filePath(QStringLiteral("2020-06-01-MyBackup-01/Documents/newer.bin")), 1 * MiB, Fill::Data));
    const qint64 room = QStorageInfo(mountPoint).bytesAvailable();
    QVERIFY(writeFile(target.filePath(QStringLiteral("filler.bin")), room - 2 * MiB, Fill::Data));
    QVERIFY(writeFile(photos + QLatin1String("/summer.raw"), 4 * MiB, Fill::Data));
    stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), QStringList{photos});
    stored.setValue(QLatin1String(TolvaSettings::targetPathKey), mountPoint + QLatin1Char('/'));
}

// Sends the signal to the program, whose work waits at the gate: its
// windows go at once, and once the gate opens it ends with status 0.
static void endBySignal(QProcess &program, int signalNumber, GatedFolder &gated)
{
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(::kill(pid_t(program.processId()), signalNumber) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(shownWindows(pageSize).isEmpty() && shownWindows(boxSize).isEmpty(), 10000);
    // Still at the gate: the work is asked to stop before it can go on.
    QCOMPARE(program.state(), QProcess::Running);
    gated.open();
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void ApplicationTest::endSignalDuringACopy_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Logout, shutdown, Ctrl+C or a closed terminal in the middle of a copy:
// the program ends as after a confirmed Quit, with status 0, without a
// half-made backup and with its settings written.
void ApplicationTest::endSignalDuringACopy()
{
    QFETCH(int, signalNumber);
    ExternalDisk disk(volume.device);
    // The copy waits at the held file; the folder after it in key order
    // leaves the copy far from its end when the gate opens.
    GatedFolder gated;
    REQUIRE_GATED_FOLDER(gated);
    QTemporaryDir later(QDir::tempPath() + QLatin1String("/zz-later-XXXXXX"));
    const QString letters = later.filePath(QStringLiteral("Letters"));
    for (int i = 0; i < 300; ++i)
        QVERIFY(writeFile(letters + QStringLiteral("/letter-%1.txt").arg(i), 4096, Fill::Data));
    const QStringList sourcePaths{gated.heldFile(), letters};
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), sourcePaths);
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }
    const QStringList before = backupFolders(volume.mountPoint);

    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    // Read at the start; only a write at the end brings the name part back.
    settings().setValue(QLatin1String(TolvaSettings::backupFolderNameKey), QStringLiteral("-Stale-"));
    clickAt(main.second, 350 + 50, 165 + 12); // OK

    // The backup folder is made, and the copy waits in it at the held file,
    // which is written under a hidden name until it is all there.
    const auto heldInANewBackup = [&] {
        for (const QString &name : backupFolders(volume.mountPoint)) {
            const QDir backup(volume.mountPoint + QLatin1Char('/') + name);
            if (!before.contains(name) && !copiesInProgress(backup.path(), QStringLiteral("held.bin")).isEmpty())
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heldInANewBackup(), 15000);
    endBySignal(program, signalNumber, gated);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(backupFolders(volume.mountPoint), before);
    QSettings written = settings();
    QCOMPARE(written.value(QLatin1String(TolvaSettings::backupFolderNameKey)).toString(),
             QStringLiteral("-MyBackup-"));
    QCOMPARE(written.value(QLatin1String(TolvaSettings::sourcePathsKey)).toStringList(), sourcePaths);
}

// A full disk, the oldest backup being deleted: a signal stops the deletion
// and ends the program; no backup follows, the newer backup stays.
void ApplicationTest::endSignalDuringADeletion()
{
    constexpr qint64 MiB = 1 << 20;
    ExternalDisk disk(volume.device);
    {
        QSettings stored = settings();
        fillTheDisk(volume.mountPoint, sources.filePath(QStringLiteral("Photos")), stored);
    }
    if (QTest::currentTestFailed())
        return;
    const QString oldest = volume.mountPoint + QLatin1String("/2020-01-01-MyBackup-01");
    const QString newer = volume.mountPoint + QLatin1String("/2020-06-01-MyBackup-01");

    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    settings().setValue(QLatin1String(TolvaSettings::backupFolderNameKey), QStringLiteral("-Stale-"));
    clickAt(main.second, 350 + 50, 165 + 12); // OK
    const auto proposal = waitForWindow(pageSize, {main.first});
    QVERIFY2(!proposal.first.isEmpty(), "no page followed OK");
    // Mounted once the measurement of so small a disk is over, the folder
    // holds the deletion at its listing, after the documents went.
    GatedFolder gated(4096, oldest + QLatin1String("/zz-held"));
    REQUIRE_GATED_FOLDER(gated);

    // Delete on the proposal; a click that came while the measurement page
    // still showed does nothing, and the user clicks again.
    const QString oldFile = oldest + QLatin1String("/Documents/old.bin");
    for (int attempt = 0; attempt < 5 && QFileInfo::exists(oldFile); ++attempt) {
        const auto shown = shownWindows(pageSize);
        if (shown.size() == 1 && shown.first().first != main.first)
            clickAt(shown.first().second, 180 + 80, 360 + 12); // Delete
        if (QTest::qWaitFor([&] { return !QFileInfo::exists(oldFile); }, 3000))
            break;
    }
    QVERIFY2(!QFileInfo::exists(oldFile), "the deletion did not start");

    endBySignal(program, SIGTERM, gated);
    if (QTest::currentTestFailed())
        return;
    // What was deleted stays deleted; nothing else was touched or made.
    QVERIFY(!QFileInfo::exists(oldFile));
    QCOMPARE(backupFolders(volume.mountPoint),
             QStringList({QStringLiteral("2020-01-01-MyBackup-01"), QStringLiteral("2020-06-01-MyBackup-01")}));
    QCOMPARE(QFileInfo(newer + QLatin1String("/Documents/newer.bin")).size(), 1 * MiB);
    QCOMPARE(settings().value(QLatin1String(TolvaSettings::backupFolderNameKey)).toString(),
             QStringLiteral("-MyBackup-"));
}

// No disk: a signal over the no-drive box ends the program as its Cancel
// does, with status 0 and the settings written.
void ApplicationTest::endSignalAtStartUp()
{
    start();
    const auto box = waitForWindow(boxSize);
    QVERIFY2(!box.first.isEmpty(), "the no-drive box did not show");
    settings().setValue(QLatin1String(TolvaSettings::backupFolderNameKey), QStringLiteral("-Stale-"));
    QVERIFY(::kill(pid_t(program.processId()), SIGTERM) == 0);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(settings().value(QLatin1String(TolvaSettings::backupFolderNameKey)).toString(),
             QStringLiteral("-MyBackup-"));
}

void ApplicationTest::fullDiskByMouse()
{
    // Too little room: the oldest backup goes, the newer stays, and the
    // backup is made in the room freed.
    constexpr qint64 MiB = 1 << 20;
    ExternalDisk disk(volume.device);
    QDir target(volume.mountPoint);
    const QString documents = sources.filePath(QStringLiteral("Photos"));
    {
        QSettings stored = settings();
        fillTheDisk(volume.mountPoint, documents, stored);
    }
    if (QTest::currentTestFailed())
        return;
    const QString oldest = target.filePath(QStringLiteral("2020-01-01-MyBackup-01"));
    const QString newer = target.filePath(QStringLiteral("2020-06-01-MyBackup-01"));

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
    QStringList differences;
    compareTrees(QFile::encodeName(documents), QFile::encodeName(copy), &differences);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1String("; "))));
    QVERIFY(!QFileInfo::exists(oldest));
    QCOMPARE(QFileInfo(newer + QLatin1String("/Documents/newer.bin")).size(), 1 * MiB);

    QTest::qWait(500);
    const auto done = shownWindows(pageSize);
    QCOMPARE(done.size(), 1);
    clickAt(done.first().second, 350 + 50, 360 + 12); // Quit on the success page
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

// A French locale finds the French file in the bundle: the pages speak
// French, and the default name part of the new backup folder is French.
void ApplicationTest::frenchUnderAFrenchLocale()
{
    const QString namePart = frenchNamePart();
    QVERIFY2(!namePart.isEmpty() && namePart != QLatin1String("-MyBackup-"), qPrintable(namePart));
    ExternalDisk disk(volume.device);
    const QString documents = sources.filePath(QStringLiteral("Dossiers"));
    QVERIFY(writeFile(documents + QLatin1String("/lettre.txt"), 5000, Fill::Data));
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::sourcePathsKey), QStringList{documents});
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }

    QProcessEnvironment french;
    french.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        french.insert(QLatin1String(name), QString());
    start(french);
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    QTest::qWait(500);
    saveScreenshot(main.second, QStringLiteral("application-main-fr"));
    const QString made = backupByMouse(namePart);
    QVERIFY(!made.isEmpty());
    QVERIFY(QFileInfo::exists(volume.mountPoint + QLatin1Char('/') + made + QLatin1String("/Dossiers/lettre.txt")));

    const auto done = shownWindows(pageSize);
    QCOMPARE(done.size(), 1);
    clickAt(done.first().second, 350 + 50, 360 + 12); // Quitter
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(settings().value(QLatin1String(TolvaSettings::backupFolderNameKey)).toString(), namePart);
}

// The installed launcher opens the installed program on Control+S, once
// however often the key is pressed while it starts.
void ApplicationTest::launcherOpensTheProgram()
{
    ExternalDisk disk(volume.device);
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
        stored.setValue(QLatin1String(TolvaSettings::applicationPathKey), bundle());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    QProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(bundleFile("usr/bin/tolvabackupd"), {});
    QVERIFY(launcher.waitForStarted(5000));

    // The first presses may come before the key is held; the launcher
    // starts no second program while the first has no window yet.
    QPair<QString, QRect> main;
    for (int press = 0; press < 60 && main.first.isEmpty(); ++press) {
        QVERIFY(pressKeys({QStringLiteral("ctrl+s")}));
        main = waitForWindow(pageSize, {}, 500);
    }
    QVERIFY2(!main.first.isEmpty(), "the hot key opened nothing");
    QProcess running;
    running.start(QStringLiteral("pgrep"),
                  {QStringLiteral("-c"), QStringLiteral("-f"),
                   QLatin1Char('^') + QRegularExpression::escape(bundleFile("AppRun"))});
    QVERIFY(running.waitForFinished(5000));
    QCOMPARE(QString::fromLatin1(running.readAllStandardOutput()).trimmed(), QStringLiteral("1"));

    // End it as a user would: Control+Q, then Yes.
    QTRY_COMPARE(xdotool({QStringLiteral("getwindowfocus")}), main.first);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    const auto question = waitForWindow(boxSize);
    QVERIFY2(!question.first.isEmpty(), "Ctrl+Q asked nothing");
    clickAt(question.second, 30 + 82 + 40, 35 + 100 + 12); // Yes
    QTRY_VERIFY_WITH_TIMEOUT(shownWindows(pageSize).isEmpty() && shownWindows(boxSize).isEmpty(), 10000);

    ::kill(pid_t(launcher.processId()), SIGTERM);
    QVERIFY(launcher.waitForFinished(5000));
}

// Under a window manager: the task bar finds the program's class and icon,
// and the Quit question belongs to its page, above it even after the page
// is clicked, and as frameless as without a manager.
void ApplicationTest::windowManagerSeesTheProgram()
{
    ExternalDisk disk(volume.device);
    {
        QSettings stored = settings();
        stored.setValue(QLatin1String(TolvaSettings::targetPathKey), volume.mountPoint + QLatin1Char('/'));
    }
    Openbox openbox;
    QVERIFY2(openbox.start(home.path()), "openbox did not take the screen");
    XLook look;
    start();
    const auto main = waitForWindow(pageSize);
    QVERIFY2(!main.first.isEmpty(), "the main page did not show");
    const xcb_window_t page = main.first.toUInt();
    QTRY_COMPARE(xdotool({QStringLiteral("getwindowfocus")}), main.first);

    // The class and the icon of every window, box or page, are the program's.
    checkClassAndIcon(look, page);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(look.property(page, "WM_TRANSIENT_FOR").isNull());

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    const auto question = waitForWindow(boxSize);
    QVERIFY2(!question.first.isEmpty(), "Ctrl+Q asked nothing");
    const xcb_window_t box = question.first.toUInt();
    checkClassAndIcon(look, box);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(look.values(box, "WM_TRANSIENT_FOR"), QList<quint32>{page});
    // No frame: the decorations field of the Motif hints is set and empty.
    const QList<quint32> motif = look.values(box, "_MOTIF_WM_HINTS");
    QVERIFY(motif.size() >= 3);
    QVERIFY(motif[0] & 2);
    QCOMPARE(motif[2], 0u);
    QCOMPARE(question.second.size(), boxSize);

    const auto boxAbovePage = [&look, page, box] {
        const QList<quint32> stacking = look.values(look.rootWindow(), "_NET_CLIENT_LIST_STACKING");
        return stacking.contains(page) && stacking.indexOf(box) > stacking.indexOf(page);
    };
    QVERIFY(boxAbovePage());
    // A click on the page beside the box, as a user tries to get at it.
    clickAt(main.second, 30, 370);
    QVERIFY(look.windowManagerCaughtUp());
    QVERIFY2(boxAbovePage(), "the page came above its box after a click");
    // A request to raise the page, as a task bar sends it: a box that is
    // not the page's own stays behind.
    xdotool({QStringLiteral("windowraise"), main.first});
    QVERIFY(look.windowManagerCaughtUp());
    QVERIFY2(boxAbovePage(), "the page came above its box when raised");
    QVERIFY(!shownWindows(boxSize).isEmpty());

    clickAt(question.second, 30 + 82 + 40, 35 + 100 + 12); // Yes
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

// No disk, under a window manager: the program's first windows, the splash
// and the box that asks for a disk, have the program's class and icon as
// soon as they show. (openbox gives a window without an icon a 48 x 48 one
// of its own.)
void ApplicationTest::firstWindowsHaveTheIcon()
{
    Openbox openbox;
    QVERIFY2(openbox.start(home.path()), "openbox did not take the screen");
    XLook look;
    start();
    const auto splash = waitForWindow(splashSize);
    QVERIFY2(!splash.first.isEmpty(), "the splash did not show");
    checkClassAndIcon(look, splash.first.toUInt());
    if (QTest::currentTestFailed())
        return;
    const auto box = waitForWindow(boxSize);
    QVERIFY2(!box.first.isEmpty(), "the no-drive box did not show");
    checkClassAndIcon(look, box.first.toUInt());
    if (QTest::currentTestFailed())
        return;
    clickAt(box.second, 30 + 90 + 40, 30 + 100 + 12); // its Cancel
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(ApplicationTest)
#include "tst_application.moc"
