/*
 * Holds the hot key as passive grabs on the root window and tells its presses apart. grab() finds
 * every keycode that types the keysym and the Num Lock modifier, grabs each keycode with each lock
 * variant, then checks them all. release() ungrabs that same set, so keycodes, modifiers and
 * numLockMask must stay as grab() left them until then. matches() ignores the lock bits that
 * variants() covered.
 */
#include "hotkey.h"

#include "xreply.h"

#include <X11/keysym.h>
// The keyboard extension's header names a field "explicit", which C++ reads
// as the keyword; a macro renames it for this one include.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif

#include <algorithm>

namespace {

// Every keycode that types keysym (a keysym may sit on several keys).
std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t *keySymbols, std::uint32_t keysym)
{
    std::vector<xcb_keycode_t> result;
    // The list ends at XCB_NO_SYMBOL; a null list means no key types the keysym.
    const auto codes = owned(xcb_key_symbols_get_keycode(keySymbols, keysym));
    for (const xcb_keycode_t *code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    return result;
}

} // namespace

bool detectAutoRepeat(xcb_connection_t *connection)
{
    const auto extension = owned(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    // Per-client flags need the extension negotiated first.
    if (!extension || !extension->supported)
        return false;
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    const auto flags = owned(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr));
    // True only when the returned value shows the flag set.
    return flags && (flags->value & flag);
}

HotKeyGrab::HotKeyGrab(xcb_connection_t *connection, xcb_window_t root,
                       xcb_key_symbols_t *keySymbols)
    : connection(connection), root(root), keySymbols(keySymbols)
{
}

HotKeyGrab::~HotKeyGrab()
{
    release();
}

int HotKeyGrab::grab(std::uint32_t keysym, std::uint16_t newModifiers)
{
    // The old grabs go first, while the fields still describe them.
    release();
    std::vector<xcb_keycode_t> codes = keysym ? keycodesOf(keySymbols, keysym)
                                              : std::vector<xcb_keycode_t>();
    // keysym 0, which the key map gives for an ungrabbable code, grabs nothing.
    if (codes.empty())
        return noSuchKey;

    keycodes = std::move(codes);
    modifiers = newModifiers;
    numLockMask = findNumLockMask();

    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : keycodes) {
        for (const std::uint16_t variant : variants())
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, variant, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        const auto error = owned(xcb_request_check(connection, cookie));
        // The first refused grab's code is kept; every error is freed.
        if (error && status == 0)
            status = error->error_code;
    }
    // A broken connection reports no request errors, so its own status is returned.
    if (status == 0)
        status = xcb_connection_has_error(connection);
    // keycodes is already set, so release() ungrabs every variant, refused ones included.
    if (status != 0)
        release();
    return status;
}

void HotKeyGrab::release()
{
    if (keycodes.empty())
        return;
    ungrabAll();
    keycodes.clear();
}

bool HotKeyGrab::matches(const xcb_key_press_event_t *event) const
{
    // Lock bits are masked off the state: with Num Lock as Mod2, state Control|Mod2 matches
    // modifiers Control.
    const std::uint16_t ignored = XCB_MOD_MASK_LOCK | numLockMask;
    const std::uint16_t keyboardModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK
        | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3
        | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    return std::find(keycodes.begin(), keycodes.end(), event->detail) != keycodes.end()
        && (event->state & keyboardModifiers & ~ignored) == modifiers;
}

std::vector<std::uint16_t> HotKeyGrab::variants() const
{
    // For Control with Num Lock as Mod2: Control, Control|Lock, Control|Mod2, Control|Mod2|Lock.
    std::vector<std::uint16_t> result{modifiers, std::uint16_t(modifiers | XCB_MOD_MASK_LOCK)};
    if (numLockMask != 0 && !(modifiers & numLockMask)) {
        result.push_back(modifiers | numLockMask);
        result.push_back(modifiers | numLockMask | XCB_MOD_MASK_LOCK);
    }
    // When modifiers include Lock, only that exact set is grabbed.
    if (modifiers & XCB_MOD_MASK_LOCK)
        result.resize(1);
    return result;
}

// Num Lock is whichever modifier the server maps its key to, usually Mod2.
std::uint16_t HotKeyGrab::findNumLockMask() const
{
    const std::vector<xcb_keycode_t> numLockCodes = keycodesOf(keySymbols, XK_Num_Lock);
    const auto reply = owned(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply || numLockCodes.empty())
        return 0;
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(reply.get());
    // Eight modifiers in mask order, each with perModifier slots, 0 when unused; modifier i is
    // mask bit 1 << i.
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = map[modifier * perModifier + i];
            if (code != 0
                && std::find(numLockCodes.begin(), numLockCodes.end(), code) != numLockCodes.end())
                return std::uint16_t(1u << modifier);
        }
    }
    return 0;
}

void HotKeyGrab::ungrabAll()
{
    // Works from the current keycodes and numLockMask, so it runs before they change.
    for (const xcb_keycode_t code : keycodes) {
        for (const std::uint16_t variant : variants())
            xcb_ungrab_key(connection, code, root, variant);
    }
    // A round trip: once release() returns, another program may take the key.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool HotKeyGrab::isKey(xcb_keycode_t keycode) const
{
    return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}
