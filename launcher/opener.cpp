/*
 * Opens an application bundle. It resolves the bundle's program and searches the windows a user
 * could switch to for one whose process runs that program. When it finds one, it asks the window
 * manager to activate it; otherwise it spawns the program in its own session. The lastStarted pid,
 * kept by the caller across calls, holds back a second start while the earlier process is alive.
 * Window and pid lookups send every request before reading the first reply.
 */
#include "opener.h"

#include "xreply.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// A directory is taken as a bundle whose program is its AppRun; anything else, including a path
// stat fails on, is returned as it is.
QByteArray programOf(const QByteArray &bundle)
{
    struct stat info;
    if (::stat(bundle.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return bundle + "/AppRun";
    return bundle;
}

// Empty when the path cannot be resolved, which makes openApplication skip the window search.
QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// The target of /proc/<pid>/exe, that process's executable; empty when the link cannot be read.
// readlink writes no terminator, so the returned length bounds the copy.
QByteArray executableOf(std::uint32_t pid)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    return length > 0 ? QByteArray(buffer, int(length)) : QByteArray();
}

std::vector<xcb_window_t> windowList(xcb_get_property_reply_t *reply)
{
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
    // The value length is in bytes, so it is divided by 4 to count 32-bit window ids.
    return std::vector<xcb_window_t>(windows, windows + xcb_get_property_value_length(reply) / 4);
}

// The windows a user could switch to: those the window manager manages, or,
// without one, the mapped top-level windows.
std::vector<xcb_window_t> candidateWindows(xcb_connection_t *connection, xcb_window_t root,
                                           const XAtoms &atoms)
{
    const auto clients = owned(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atoms.clientList, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (clients && clients->type == XCB_ATOM_WINDOW && clients->format == 32)
        return windowList(clients.get());

    std::vector<xcb_window_t> result;
    const auto tree =
        owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return result;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All attribute requests go out before the first reply is read, so the server is waited on
    // once.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(connection, children[i]));
    for (int i = 0; i < count; ++i) {
        const auto attributes =
            owned(xcb_get_window_attributes_reply(connection, cookies[size_t(i)], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            result.push_back(children[i]);
    }
    return result;
}

// A window whose process runs program; the process id is what the window
// says of itself.
xcb_window_t windowOfProgram(xcb_connection_t *connection, xcb_window_t root,
                             const XAtoms &atoms, const QByteArray &program)
{
    const std::vector<xcb_window_t> windows = candidateWindows(connection, root, atoms);
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const xcb_window_t window : windows)
        cookies.push_back(
            xcb_get_property(connection, 0, window, atoms.windowPid, XCB_ATOM_CARDINAL, 0, 1));
    xcb_window_t found = XCB_WINDOW_NONE;
    for (size_t i = 0; i < windows.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        const auto pid = owned(xcb_get_property_reply(connection, cookies[i], &error));
        // The error of a failed reply is freed here; freeing null does nothing.
        std::free(error);
        // After a match every remaining reply is still read, so no cookie is left unanswered, but
        // only the first match is kept.
        if (found != XCB_WINDOW_NONE || !pid || pid->format != 32
            || xcb_get_property_value_length(pid.get()) < 4)
            continue;
        // The first 32-bit value of the property is taken as the process id.
        const auto value = *static_cast<const std::uint32_t *>(xcb_get_property_value(pid.get()));
        if (executableOf(value) == program)
            found = windows[i];
    }
    return found;
}

// Asks the window manager, as a task bar does, to bring the window forward.
int activate(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms,
             xcb_window_t window, xcb_timestamp_t time)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.activeWindow;
    message.data.data32[0] = 2; // from a pager: the user asked for it
    message.data.data32[1] = time;
    // A checked send: the result tells whether the server refused the event, not whether the
    // window came forward, which then yields EIO or 0.
    const auto error = owned(xcb_request_check(
        connection,
        xcb_send_event_checked(connection, 0, root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                                   | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char *>(&message))));
    return error ? EIO : 0;
}

// The program gets its own session and the default signal handling, so it
// outlives the launcher and inherits none of its settings.
int start(const QByteArray &program, pid_t *started)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    // An empty mask leaves no signal blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    // SIGKILL and SIGSTOP cannot be caught, so they are left out of the set reset to default
    // actions.
    sigdelset(&signalSet, SIGKILL);
    sigdelset(&signalSet, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *const arguments[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int status =
        posix_spawn(&pid, program.constData(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    *started = status == 0 ? pid : 0;
    return status;
}

} // namespace

int openApplication(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms,
                    const QString &bundlePath, xcb_timestamp_t time, pid_t *lastStarted)
{
    const QByteArray program = programOf(QFile::encodeName(bundlePath));
    const QByteArray resolved = realPath(program);
    // An unresolved path skips the window search and goes straight to the start check.
    if (!resolved.isEmpty()) {
        const xcb_window_t window = windowOfProgram(connection, root, atoms, resolved);
        if (window != XCB_WINDOW_NONE)
            return activate(connection, root, atoms, window, time);
    }
    // Still starting: a second copy would only race the first to its window.
    if (*lastStarted > 0 && ::waitpid(*lastStarted, nullptr, WNOHANG) == 0)
        return 0;
    // Stores the new pid in lastStarted, or 0 when spawning fails, and returns spawn's error
    // number.
    return start(program, lastStarted);
}
