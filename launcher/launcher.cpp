#include "launcher.h"

#include "destroywatch.h"
#include "frontwindow.h"
#include "hotkey.h"
#include "keymap.h"
#include "log.h"
#include "opener.h"
#include "xreply.h"

#include <cerrno>

Launcher::Launcher() = default;

Launcher::~Launcher()
{
    hotKey.reset();
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    if (connection)
        xcb_disconnect(connection);
}

int Launcher::start()
{
    loadTolvaBackupPreferences();
    if (!installHotKeyEventHandler()) {
        LauncherLog::logAlert("tolvabackupd failed to install event handlers");
        return 1;
    }
    if (registerHotKeyHandler() != 0) {
        LauncherLog::logAlert("tolvabackupd failed to register hotkey");
        return 1;
    }
    return 0;
}

int Launcher::run()
{
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        handleEvent(event);
        std::free(event);
    }
    return 0;
}

int Launcher::fileDescriptor() const
{
    return connection ? xcb_get_file_descriptor(connection) : -1;
}

void Launcher::dispatchPending()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        handleEvent(event);
        std::free(event);
    }
}

bool Launcher::hotKeyRegistered() const
{
    return hotKey && hotKey->held();
}

void Launcher::loadTolvaBackupPreferences()
{
    setting = ::loadTolvaBackupPreferences();
}

bool Launcher::installHotKeyEventHandler()
{
    if (!installAppSwitchHandler())
        return false;
    keySymbols = xcb_key_symbols_alloc(connection);
    if (!keySymbols) {
        LauncherLog::logAlert("tolvabackupd could not install hotkey event handler: %i ", ENOMEM);
        return false;
    }
    hotKey = std::make_unique<HotKeyGrab>(connection, root, keySymbols);
    detectAutoRepeat(connection); // without it, repeats look like new presses
    return true;
}

// Switches between programs show as changes of the root window's
// _NET_ACTIVE_WINDOW, which the window manager keeps.
bool Launcher::installAppSwitchHandler()
{
    connection = xcb_connect(nullptr, nullptr);
    int status = xcb_connection_has_error(connection);
    if (status == 0) {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (!internAtoms(connection, atoms))
            status = xcb_connection_has_error(connection);
    }
    if (status == 0) {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        const auto error = owned(xcb_request_check(
            connection,
            xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &events)));
        if (error)
            status = error->error_code;
    }
    if (status != 0) {
        LauncherLog::logAlert("tolvabackupd could not install application event handler: %i ",
                              status);
        return false;
    }
    activeWatch = std::make_unique<DestroyWatch>(connection, root);
    xcb_window_t active;
    if (readAndFollowActiveWindow(&active)
        && kindOfWindow(connection, active, atoms) != FrontWindow::Gone)
        lastActive = active;
    return true;
}

int Launcher::registerHotKeyHandler()
{
    return hotKey->grab(KeyMap::keysymForKeyCode(setting.keyCode),
                        KeyMap::modifierMaskFor(setting.keyModifier));
}

void Launcher::AppSwitchHandler()
{
    // The same window announced again is no switch.
    xcb_window_t active;
    if (readAndFollowActiveWindow(&active) && active != lastActive)
        switchTo(active);
}

// The window manager may leave a destroyed window named as the active one
// without a word, so its destruction is looked at as a switch of its own.
void Launcher::activeWindowDestroyed()
{
    xcb_window_t active;
    if (readAndFollowActiveWindow(&active))
        switchTo(active);
}

// Followed before its kind is asked for: a window that exists then reports
// its destruction from that moment on, and one gone already fails those
// questions, which counts as no window.
bool Launcher::readAndFollowActiveWindow(xcb_window_t *active)
{
    if (!readActiveWindow(connection, root, atoms, active))
        return false;
    activeWatch->follow(*active);
    return true;
}

void Launcher::switchTo(xcb_window_t active)
{
    const FrontWindow kind = kindOfWindow(connection, active, atoms);
    // A gone window's id may come back on a new window, which is a switch.
    if (kind == FrontWindow::Gone)
        lastActive = XCB_WINDOW_NONE;
    else if (kind != FrontWindow::Unknown)
        lastActive = active;
    switch (kind) {
    case FrontWindow::FileManager:
    case FrontWindow::Gone:
        if (!hotKey->held()) {
            const int status = registerHotKeyHandler();
            if (status != 0)
                LauncherLog::logAlert("tolvabackupd could not register hot key: %i", status);
        }
        break;
    case FrontWindow::Other:
        hotKey->release();
        hotKeyDown = false; // its release would not reach this program now
        break;
    case FrontWindow::Unknown:
        break;
    }
}

void Launcher::HotKeyHandler(xcb_timestamp_t time)
{
    const int status =
        openApplication(connection, root, atoms, applicationPath(), time, &lastStarted);
    if (status != 0)
        LauncherLog::logAlert("tolvabackupd could not launch the application: %i", status);
}

void Launcher::handleEvent(xcb_generic_event_t *event)
{
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (change->window == root && change->atom == atoms.activeWindow)
            AppSwitchHandler();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroyed = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
        if (activeWatch->follows(destroyed->window))
            activeWindowDestroyed();
        break;
    }
    case XCB_KEY_PRESS: {
        // One launch per press: a held key's repeats wait for its release.
        const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        if (hotKey->held() && hotKey->matches(press) && !hotKeyDown) {
            hotKeyDown = true;
            HotKeyHandler(press->time);
        }
        break;
    }
    case XCB_KEY_RELEASE: {
        const auto *release = reinterpret_cast<xcb_key_release_event_t *>(event);
        if (hotKey->isKey(release->detail))
            hotKeyDown = false;
        break;
    }
    case XCB_MAPPING_NOTIFY: {
        // The keys moved: the grab must follow the keysym to its new keycode.
        auto *mapping = reinterpret_cast<xcb_mapping_notify_event_t *>(event);
        xcb_refresh_keyboard_mapping(keySymbols, mapping);
        if (mapping->request == XCB_MAPPING_KEYBOARD && hotKey->held()) {
            const int status = registerHotKeyHandler();
            if (status != 0)
                LauncherLog::logAlert("tolvabackupd could not register hot key: %i", status);
        }
        break;
    }
    default:
        break;
    }
}
