/*
 * Helpers that let launcher tests run a private X server and watch the programs it starts from
 * outside. XvfbServer starts Xvfb and exports DISPLAY, which XTestClient's xcb_connect(nullptr)
 * then reads, so the server must be started before a client is made. XTestClient probes and holds
 * key grabs, sets window manager state on the root and collects activation client messages, ending
 * its requests with a round trip so the server has acted before the test looks. The free functions
 * drive xdotool, write stub bundles whose AppRun logs each start and its session into the bundle
 * directory, and read those logs and /proc back.
 */
#include "xtestsupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>

namespace {

// Num Lock sits on Mod2 in the server's default keyboard map.
constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

// Terminate first; kill only if Xvfb has not ended within 5 s, and wait again so the killed
// process is reaped.
XvfbServer::~XvfbServer()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
}

bool XvfbServer::start()
{
    // -displayfd: the server picks a free display and says which, so
    // parallel runs never meet.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("640x480x24")});
    if (!process.waitForStarted(5000))
        return false;
    // waitForReadyRead can return with part of a line, so loop until a whole line is there; ten
    // silent seconds count as failure.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return false;
    }
    const QByteArray number = process.readLine().trimmed();
    if (number.isEmpty())
        return false;
    // A line "1" becomes ":1".
    name = QLatin1Char(':') + QString::fromLatin1(number);
    // Set in this process's environment so later xcb connections and every child started
    // afterwards (daemon, xdotool) use this server.
    qputenv("DISPLAY", name.toLatin1());
    return true;
}

XTestClient::XTestClient()
{
    connection = xcb_connect(nullptr, nullptr);
    // On a failed connection root, the atom and the key symbols keep their defaults.
    if (xcb_connection_has_error(connection))
        return;
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_ACTIVE_WINDOW";
    // only_if_exists is 0, so the atom is created when missing; sizeof name - 1 leaves out the
    // terminating NUL.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    activeWindowAtom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    keySymbols = xcb_key_symbols_alloc(connection);
    // Activation requests go to whoever listens on the root's substructure.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    // The event selection must be in place before any test sends an activation request.
    sync();
}

XTestClient::~XTestClient()
{
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    xcb_disconnect(connection);
}

xcb_keycode_t XTestClient::keycodeOf(std::uint32_t keysym)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(keySymbols, keysym);
    // The first keycode bound to the keysym, or XCB_NO_SYMBOL when none is; the returned list is
    // malloc'd.
    const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    return code;
}

bool XTestClient::tryGrab(xcb_keycode_t code, std::uint16_t modifiers)
{
    // A checked request waited on with xcb_request_check, so the answer says whether the server
    // granted the grab or refused it because another client holds the same key and modifiers.
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_grab_key_checked(connection, 0, root, modifiers, code,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool granted = error == nullptr;
    std::free(error);
    return granted;
}

int XTestClient::variantsHeldElsewhere(std::uint32_t keysym, std::uint16_t modifiers)
{
    const xcb_keycode_t code = keycodeOf(keysym);
    int held = 0;
    // A grab on Control alone does not match while Caps Lock or Num Lock is on, so all four
    // variants are tried; each granted grab is released at once so probing leaves nothing held. If
    // another client holds Control+S both plain and with Num Lock, the result is 2.
    for (const std::uint16_t variant : lockVariants) {
        if (tryGrab(code, modifiers | variant))
            xcb_ungrab_key(connection, code, root, modifiers | variant);
        else
            ++held;
    }
    sync();
    return held;
}

bool XTestClient::holdKey(std::uint32_t keysym, std::uint16_t modifiers)
{
    // Only the exact modifiers, no lock variants; held until releaseKey.
    return tryGrab(keycodeOf(keysym), modifiers);
}

void XTestClient::releaseKey(std::uint32_t keysym, std::uint16_t modifiers)
{
    xcb_ungrab_key(connection, keycodeOf(keysym), root, modifiers);
    sync();
}

void XTestClient::setActiveWindow(xcb_window_t window)
{
    // One 32-bit window id stored as the root's _NET_ACTIVE_WINDOW, as a window manager publishes
    // it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindowAtom,
                        XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

void XTestClient::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(connection, window);
    sync();
}

xcb_window_t XTestClient::createWindow(const QString &className, xcb_window_t id)
{
    const xcb_window_t window = id != XCB_WINDOW_NONE ? id : xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // WM_CLASS is instance then class, each NUL-terminated; the 5 bytes taken from "test" include
    // its NUL, so "Foo" gives "test\0Foo\0", 9 bytes.
    const QByteArray wmClass = QByteArray("test", 5) + className.toLatin1() + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, std::uint32_t(wmClass.size()), wmClass.constData());
    sync();
    return window;
}

void XTestClient::sync()
{
    // GetInputFocus has a reply, and waiting for it means the server has handled every earlier
    // request.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

QList<int> XTestClient::activationRequests(xcb_window_t window)
{
    // Drains queued events without blocking; masking 0x80 clears the sent-event flag that client
    // messages from other clients carry. Matches accumulate across calls, so earlier requests stay
    // in later results.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == activeWindowAtom)
                activations.append({message->window, int(message->data.data32[0])});
        }
        std::free(event);
    }
    QList<int> sources;
    for (const auto &activation : std::as_const(activations)) {
        if (activation.first == window)
            sources.append(activation.second);
    }
    return sources;
}

FakeWindow::~FakeWindow()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The helper's standard input is closed first; it is killed only if it has not ended within 5
    // s.
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool FakeWindow::start(const QString &className, const QStringList &options)
{
    process.start(fakeWindowProgram(), QStringList{className} + options);
    if (!process.waitForStarted(5000))
        return false;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(5000))
            return false;
    }
    bool ok = false;
    // The helper's first output line is its window id; anything that is not a number fails the
    // start.
    id = process.readLine().trimmed().toUInt(&ok);
    return ok;
}

bool pressKeys(const QStringList &keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit
        && xdotool.exitCode() == 0;
}

bool holdKeys(const QString &keys, int milliseconds)
{
    QProcess xdotool;
    // xdotool's sleep takes seconds, so 1500 ms becomes "1.5"; the timeout grows by the hold time.
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("keydown"), keys, QStringLiteral("sleep"),
                   QString::number(milliseconds / 1000.0), QStringLiteral("keyup"), keys});
    return xdotool.waitForFinished(10000 + milliseconds) && xdotool.exitStatus() == QProcess::NormalExit
        && xdotool.exitCode() == 0;
}

bool makeStubBundle(const QString &bundle, int secondsAlive)
{
    if (!QDir().mkpath(bundle))
        return false;
    QFile appRun(bundle + QLatin1String("/AppRun"));
    if (!appRun.open(QIODevice::WriteOnly))
        return false;
    // Appends "ran <count> <arguments>" to runs, then splits /proc/$$/stat so $6 is the session id
    // and overwrites session with "<pid> <session>". A start with no arguments appends "ran 0".
    appRun.write("#!/bin/sh\n"
                 "line=\"ran $#\"\n"
                 "for argument in \"$@\"; do line=\"$line $argument\"; done\n"
                 "echo \"$line\" >> \"$(dirname \"$0\")/runs\"\n"
                 "read -r stat < /proc/$$/stat\n"
                 "set -- $stat\n"
                 "echo \"$$ $6\" > \"$(dirname \"$0\")/session\"\n");
    if (secondsAlive > 0)
        appRun.write("exec sleep " + QByteArray::number(secondsAlive) + "\n");
    appRun.close();
    return appRun.setPermissions(appRun.permissions() | QFile::ExeOwner | QFile::ExeGroup
                                 | QFile::ExeOther);
}

QStringList stubRuns(const QString &bundle)
{
    QFile runs(bundle + QLatin1String("/runs"));
    if (!runs.open(QIODevice::ReadOnly))
        return {};
    // No runs file, as before the first start, gives an empty list.
    return QString::fromUtf8(runs.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool stubStarting(const QString &bundle)
{
    const QByteArray script = QFile::encodeName(bundle + QLatin1String("/AppRun"));
    const QDir processes(QStringLiteral("/proc"));
    // The shell running the script has the AppRun path among its arguments; entries that cannot be
    // read are passed over.
    for (const QString &pid : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile command(processes.filePath(pid + QLatin1String("/cmdline")));
        if (command.open(QIODevice::ReadOnly) && command.readAll().split('\0').contains(script))
            return true;
    }
    return false;
}

QStringList stubSession(const QString &bundle)
{
    QFile session(bundle + QLatin1String("/session"));
    if (!session.open(QIODevice::ReadOnly))
        return {};
    // simplified drops the trailing newline, so the list is [pid, session]; equal values mean the
    // stub leads its own session.
    return QString::fromLatin1(session.readAll()).simplified().split(QLatin1Char(' '));
}

QStringList childProcesses(qint64 pid)
{
    // Lists the direct children of the process's main thread; when unreadable, a single
    // "unreadable" entry makes a comparison with an empty list fail.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    return QString::fromLatin1(children.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString fakeWindowProgram()
{
    return QStringLiteral(TOLVA_FAKEWINDOW);
}
