#pragma once

#include "preferences.h"
#include "xatoms.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

#include <sys/types.h>

class DestroyWatch;
class HotKeyGrab;

// The hot-key launcher: the hot key is held from the start, then only while
// the file manager (or the desktop) is the active window; pressing it opens
// the application whose path the settings hold at that moment.
class Launcher
{
public:
    Launcher();
    ~Launcher();
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    // Reads the hot key, watches the active window and takes the hot key.
    // 0 when ready to run, else the exit status.
    int start();
    // Handles events until the X connection ends; returns the exit status.
    int run();

    // For an event loop of someone else: the connection's socket, and the
    // handling of every event already received.
    int fileDescriptor() const;
    void dispatchPending();

    bool hotKeyRegistered() const;
    const HotKeySetting &hotKeySetting() const { return setting; }

    void loadTolvaBackupPreferences();
    bool installHotKeyEventHandler();
    int registerHotKeyHandler();
    void AppSwitchHandler();
    void HotKeyHandler(xcb_timestamp_t time);

private:
    bool installAppSwitchHandler();
    bool readAndFollowActiveWindow(xcb_window_t *active);
    void switchTo(xcb_window_t active);
    void activeWindowDestroyed();
    void handleEvent(xcb_generic_event_t *event);

    HotKeySetting setting;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    XAtoms atoms;
    xcb_key_symbols_t *keySymbols = nullptr;
    std::unique_ptr<HotKeyGrab> hotKey;
    std::unique_ptr<DestroyWatch> activeWatch; // follows the active window
    xcb_window_t lastActive = XCB_WINDOW_NONE; // the active window last seen
    bool hotKeyDown = false; // pressed and not yet really released
    pid_t lastStarted = 0;   // the application process started last
};
