#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>

// An Xvfb of its own on a free display; DISPLAY names it while it runs.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    bool start();
    QString display() const { return name; }

private:
    QProcess process;
    QString name;
};

// The test's own connection: it looks at the grabs, holds keys as another
// program would and switches the active window as a window manager would.
class XTestClient
{
public:
    XTestClient();
    ~XTestClient();
    XTestClient(const XTestClient &) = delete;
    XTestClient &operator=(const XTestClient &) = delete;

    // How many of the four Caps Lock / Num Lock variants of the combination
    // another client holds.
    int variantsHeldElsewhere(std::uint32_t keysym, std::uint16_t modifiers);
    bool holdKey(std::uint32_t keysym, std::uint16_t modifiers);
    void releaseKey(std::uint32_t keysym, std::uint16_t modifiers);

    xcb_window_t rootWindow() const { return root; }
    void setActiveWindow(xcb_window_t window);
    // Destroys another program's window, as its end would, and waits until
    // the server has done it.
    void destroyWindow(xcb_window_t window);
    // A window of this client with that class, under id when one is given
    // (an id of this client's that is free again).
    xcb_window_t createWindow(const QString &className, xcb_window_t id = XCB_WINDOW_NONE);
    // A round trip: the server has handled everything sent before.
    void sync();

    // The source indications of the _NET_ACTIVE_WINDOW requests for window
    // that have reached the window manager's place so far.
    QList<int> activationRequests(xcb_window_t window);

private:
    xcb_keycode_t keycodeOf(std::uint32_t keysym);
    bool tryGrab(xcb_keycode_t code, std::uint16_t modifiers);

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t activeWindowAtom = XCB_ATOM_NONE;
    xcb_key_symbols_t *keySymbols = nullptr;
    QList<QPair<xcb_window_t, int>> activations;
};

// A window of another program, played by the fakewindow helper.
class FakeWindow
{
public:
    FakeWindow() = default;
    ~FakeWindow();
    // Starts the helper; the window is active afterwards unless --passive.
    bool start(const QString &className, const QStringList &options = {});
    xcb_window_t window() const { return id; }

private:
    QProcess process;
    xcb_window_t id = XCB_WINDOW_NONE;
};

// Presses keys through XTEST, as xdotool's "key" command names them.
bool pressKeys(const QStringList &keys);
// Holds keys down for a while (the server repeats them), then lets them go.
bool holdKeys(const QString &keys, int milliseconds);

// A bundle whose AppRun notes every start and its arguments in a file, then
// lives on for secondsAlive without a window.
bool makeStubBundle(const QString &bundle, int secondsAlive = 0);
// One line "ran <argument count>[ <argument>...]" per start.
QStringList stubRuns(const QString &bundle);
// Whether a start of the stub still runs its script, so may not have noted
// itself yet (once noted, it ends or becomes a plain sleep).
bool stubStarting(const QString &bundle);

// The process id and session id of the stub's last start.
QStringList stubSession(const QString &bundle);

// The children of a process, ended ones that nobody waited for included.
QStringList childProcesses(qint64 pid);

// The fake window helper's path (set by the build).
QString fakeWindowProgram();
