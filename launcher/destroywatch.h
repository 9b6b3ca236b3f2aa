#pragma once

#include <xcb/xcb.h>

// Follows one window at a time so that its destruction reaches this program
// as a DestroyNotify, whether or not anyone announces it otherwise.
class DestroyWatch
{
public:
    // root is never followed: its own event mask belongs to the caller.
    DestroyWatch(xcb_connection_t *connection, xcb_window_t root);

    // Follows window from the moment the server handles this request; the
    // window followed before is let go. A window that is gone already is no
    // error here: requests about it sent later fail too. The same id is
    // selected again each time, as it may name a new window by now.
    void follow(xcb_window_t window);
    bool follows(xcb_window_t window) const
    {
        return window != XCB_WINDOW_NONE && window == followed;
    }

private:
    void selectStructureEvents(xcb_window_t window, bool on);

    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_window_t followed = XCB_WINDOW_NONE;
};
