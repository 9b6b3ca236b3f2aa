#pragma once

#include "xatoms.h"

// What the active window is, for the rule "the hot key only while the file
// manager is in front". The desktop, and no active window at all, count as
// the file manager. Gone is a window that no longer exists, which window
// managers may go on naming: it counts as no window. Unknown is a window
// whose class cannot be had.
enum class FrontWindow { FileManager, Other, Gone, Unknown };

// The active window as the root window names it; false when that cannot be
// read. XCB_WINDOW_NONE when no window is active.
bool readActiveWindow(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms,
                      xcb_window_t *window);
// What a window is by the rule above; no window counts as the file manager.
FrontWindow kindOfWindow(xcb_connection_t *connection, xcb_window_t window, const XAtoms &atoms);
