// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "backend.h"
#include "operations.h"
#include "platform/platform.h"

namespace x11 {

namespace {

// A one-pixel read-back from a window on screen: the server answers only
// once everything before it has been drawn, which a plain XSync does not
// promise on an accelerated server. Without such a window, XSync.
void finish_drawing() {
    if (!connected()) return;
    for (const WindowSlot& slot : conn.windows) {
        if (slot.id == None || !slot.viewable) continue;
        if (XImage* pixel = XGetImage(conn.display, slot.id, 0, 0, 1, 1, AllPlanes, ZPixmap)) {
            XDestroyImage(pixel);
            return;
        }
    }
    XSync(conn.display, False);
}

}  // namespace

std::int32_t read_ticks() {
    finish_drawing();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonic_ms()));
}

}  // namespace x11
