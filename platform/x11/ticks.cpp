// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "backend.h"

namespace x11 {

namespace {

// What the barrier waits for: the answer to a one-pixel XGetImage of the
// window. The server answers requests in order and reads the pixel back
// only after drawing everything before it, which a plain XSync does not
// promise on an accelerated server, so the answer means every box is
// drawn. Where the pixel cannot be read (the window unmapped, on another
// desktop, moved off the screen: BadMatch, which the error handler lets
// pass), or there is no window, it is a plain round trip (XSync): the
// server has then handled every request, which on a window nobody sees is
// all "drawn" can mean. Neither depends on what the screen shows, and
// both are answered at once by a live server; a dead one ends the wait
// through the I/O error handler, which marks the run. False when a
// connection went while waiting; without one there was nothing to finish.
bool finish_drawing() {
    if (!connected()) return !conn.lost;
    for (const WindowSlot& slot : conn.windows) {
        if (slot.id == None || !slot.viewable) continue;
        if (XImage* pixel = XGetImage(conn.display, slot.id, 0, 0, 1, 1, AllPlanes, ZPixmap)) {
            XDestroyImage(pixel);
            return connected();
        }
    }
    XSync(conn.display, False);
    return connected();
}

}  // namespace

bool read_ticks(std::int32_t& ticks) {
    const bool finished = finish_drawing();
    ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonic_ms()));
    return finished;
}

}  // namespace x11
