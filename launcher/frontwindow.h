#pragma once

#include "xatoms.h"

// What the active window is, for the rule "the hot key only while the file
// manager is in front". The desktop, and no active window at all, count as
// the file manager; Unknown is a window whose class cannot be had (it may
// have gone meanwhile).
enum class FrontWindow { FileManager, Other, Unknown };

FrontWindow frontWindowKind(xcb_connection_t *connection, xcb_window_t root, const XAtoms &atoms);
