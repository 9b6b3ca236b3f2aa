/*
 * Interns the five window-manager atoms into an XAtoms, sending every request before reading any
 * reply.
 */
#include "xatoms.h"

#include <cstdlib>
#include <cstring>

namespace {

xcb_intern_atom_cookie_t ask(xcb_connection_t *connection, const char *name)
{
    // The name's length is narrowed to the 16 bits the request carries.
    return xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
}

bool answer(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie, xcb_atom_t &atom)
{
    // A failed reply leaves atom as it was, so its field keeps the value it had before.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return false;
    atom = reply->atom;
    std::free(reply);
    return true;
}

} // namespace

bool internAtoms(xcb_connection_t *connection, XAtoms &atoms)
{
    // All requests first, then all replies: one round trip.
    const xcb_intern_atom_cookie_t cookies[] = {
        ask(connection, "_NET_ACTIVE_WINDOW"),
        ask(connection, "_NET_CLIENT_LIST"),
        ask(connection, "_NET_WM_WINDOW_TYPE"),
        ask(connection, "_NET_WM_WINDOW_TYPE_DESKTOP"),
        ask(connection, "_NET_WM_PID"),
    };
    xcb_atom_t *const targets[] = {&atoms.activeWindow, &atoms.clientList, &atoms.windowType,
                                   &atoms.windowTypeDesktop, &atoms.windowPid};
    bool ok = true;
    for (int i = 0; i < 5; ++i)
        ok = answer(connection, cookies[i], *targets[i]) && ok;
    return ok;
}
