#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <vector>

// Asks the server to send a held key's repeats as presses alone, without a
// release between them, so that a real release can be told from a repeat.
// False where the keyboard extension is missing.
bool detectAutoRepeat(xcb_connection_t *connection);

// The hot key as passive grabs on the root window. Caps Lock and Num Lock
// count as modifiers to X, so every combination of them is grabbed too.
class HotKeyGrab
{
public:
    // Status of a key that this keyboard cannot type.
    static constexpr int noSuchKey = -1;

    HotKeyGrab(xcb_connection_t *connection, xcb_window_t root, xcb_key_symbols_t *keySymbols);
    ~HotKeyGrab();
    HotKeyGrab(const HotKeyGrab &) = delete;
    HotKeyGrab &operator=(const HotKeyGrab &) = delete;

    // 0 when held; else the X error of the refused grab (another client holds
    // the key) or noSuchKey. A refused grab leaves nothing held.
    int grab(std::uint32_t keysym, std::uint16_t modifiers);
    void release();
    bool held() const { return !keycodes.empty(); }
    bool matches(const xcb_key_press_event_t *event) const;
    // Whether a key event is of the hot key's key, whatever the modifiers
    // (they may be let go first).
    bool isKey(xcb_keycode_t keycode) const;

private:
    std::vector<std::uint16_t> variants() const;
    std::uint16_t findNumLockMask() const;
    void ungrabAll();

    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_key_symbols_t *keySymbols;
    std::vector<xcb_keycode_t> keycodes;
    std::uint16_t modifiers = 0;
    std::uint16_t numLockMask = 0;
};
