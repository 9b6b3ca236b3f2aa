#include "destroywatch.h"

#include <cstdint>

DestroyWatch::DestroyWatch(xcb_connection_t *connection, xcb_window_t root)
    : connection(connection), root(root)
{
}

void DestroyWatch::follow(xcb_window_t window)
{
    if (window != followed)
        selectStructureEvents(followed, false);
    followed = window == root ? xcb_window_t(XCB_WINDOW_NONE) : window;
    selectStructureEvents(followed, true);
    // Sent now: nothing else may make this connection write soon.
    xcb_flush(connection);
}

// The selection is this client's own and leaves other clients' untouched.
// Its errors (a window already gone) are dropped without a round trip.
void DestroyWatch::selectStructureEvents(xcb_window_t window, bool on)
{
    if (window == XCB_WINDOW_NONE)
        return;
    const std::uint32_t events = on ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
    xcb_discard_reply(connection,
                      xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK,
                                                           &events)
                          .sequence);
}
