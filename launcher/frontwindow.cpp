/*
 * Classifies the active window from X properties: the root window's active-window property names
 * it, then its type list and WM_CLASS decide. kindOfWindow sends both property requests before
 * waiting on either reply. A BadWindow error on either marks the window gone, which outranks a
 * missing reply. The desktop type, or a class in the list, makes it the file manager; an
 * unreadable class makes it Unknown.
 */
#include "frontwindow.h"

#include "xreply.h"

#include <cstring>
#include <string>

namespace {

// Matched exactly, case included, against the class part of WM_CLASS.
const char *const fileManagerClasses[] = {
    "org.gnome.Nautilus", "Nautilus", "Nemo", "Caja", "Thunar", "dolphin", "Pcmanfm", "pcmanfm-qt",
};

// windowGone, when given, is set once the window asked about does not exist.
XcbReply<xcb_get_property_reply_t> property(xcb_connection_t *connection,
                                            xcb_get_property_cookie_t cookie,
                                            bool *windowGone = nullptr)
{
    xcb_generic_error_t *error = nullptr;
    auto reply = owned(xcb_get_property_reply(connection, cookie, &error));
    // Only BadWindow means gone; other errors just leave the reply null.
    if (error && error->error_code == XCB_WINDOW && windowGone)
        *windowGone = true;
    std::free(error);
    return reply;
}

xcb_window_t activeWindow(xcb_get_property_reply_t *reply)
{
    // At least one 32-bit item is needed; an unset or mistyped property counts as no active
    // window.
    if (reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
}

bool hasType(xcb_get_property_reply_t *reply, xcb_atom_t type)
{
    if (reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    // The value length is in bytes, four to an atom: 12 bytes hold 3 types.
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i) {
        if (types[i] == type)
            return true;
    }
    return false;
}

// WM_CLASS holds "instance\0class\0"; the class part names the program.
bool classPart(xcb_get_property_reply_t *reply, std::string &name)
{
    if (reply->type != XCB_ATOM_STRING || reply->format != 8)
        return false;
    const char *value = static_cast<const char *>(xcb_get_property_value(reply));
    // For "a\0B\0" the class part starts after the first NUL and resize cuts it at the next,
    // giving "B".
    const std::string both(value, size_t(xcb_get_property_value_length(reply)));
    const size_t end = both.find('\0');
    if (end == std::string::npos)
        return false;
    name = both.substr(end + 1);
    name.resize(std::strlen(name.c_str()));
    return !name.empty();
}

} // namespace

bool readActiveWindow(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms,
                      xcb_window_t *window)
{
    // One 32-bit item at offset 0; only a failed request gives false.
    const auto active = property(
        connection,
        xcb_get_property(connection, 0, root, atoms.activeWindow, XCB_ATOM_WINDOW, 0, 1));
    if (!active)
        return false;
    *window = activeWindow(active.get());
    return true;
}

FrontWindow kindOfWindow(xcb_connection_t *connection, xcb_window_t window, const XAtoms &atoms)
{
    if (window == XCB_WINDOW_NONE)
        return FrontWindow::FileManager;
    const xcb_get_property_cookie_t typeCookie =
        xcb_get_property(connection, 0, window, atoms.windowType, XCB_ATOM_ATOM, 0, 32);
    const xcb_get_property_cookie_t classCookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    // Both replies are always collected, so neither cookie is left waiting.
    bool gone = false;
    const auto types = property(connection, typeCookie, &gone);
    const auto wmClass = property(connection, classCookie, &gone);
    if (gone)
        return FrontWindow::Gone;
    if (!types || !wmClass)
        return FrontWindow::Unknown;
    if (hasType(types.get(), atoms.windowTypeDesktop))
        return FrontWindow::FileManager;

    std::string name;
    if (!classPart(wmClass.get(), name))
        return FrontWindow::Unknown;
    for (const char *fileManager : fileManagerClasses) {
        if (name == fileManager)
            return FrontWindow::FileManager;
    }
    return FrontWindow::Other;
}
