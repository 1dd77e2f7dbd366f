// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "backend.h"
#include "platform/shared/processor_time.h"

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

bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    const bool finished = finish_drawing();
    read_monotonic(ticks, ns);
    return finished;
}

// The server is whoever answers the display's socket: Xvfb, Xorg, Xwayland
// (not the compositor behind it), or a proxy where one stands between
// (ssh's X forwarding, over TCP: unknown).
void read_processor_times(ProcessorTimes& times) {
    times.client_ns = own_processor_ns();
    times.server_ns = connected() ? process_processor_ns(peer_process(ConnectionNumber(conn.display))) : -1;
}

}  // namespace x11
