#pragma once

#include <xcb/xcb.h>

// The window-manager properties the launcher reads and writes.
struct XAtoms {
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t windowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t windowPid = XCB_ATOM_NONE;
};

// False when the server did not answer for one of them.
bool internAtoms(xcb_connection_t *connection, XAtoms &atoms);
