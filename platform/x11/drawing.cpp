// Drawing contexts and boxes, straight to the protocol through XCB: a
// frame is a ChangeGC for the colour and the box (a PolyPoint for a 1 x 1
// one), queued as bytes and written in one call at the end. A context is
// the window's one GC, so a frame creates nothing. The GC is made black;
// opening a context does not set it back, since the one drawing call sets
// its own colour first, so the black front colour a context promises is
// never drawn with.
#include <X11/Xlib-xcb.h>

#include "backend.h"

namespace x11 {

void begin_drawing(int number) {
    if (conn.context) end_drawing();
    if (!connected() || number < 0 || number >= max_windows || !conn.windows[number].shown) return;
    conn.context = &conn.windows[number];
}

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    const WindowSlot* slot = conn.context;
    if (!slot || width <= 0 || height <= 0) return;
    const std::uint32_t pixel = static_cast<std::uint32_t>(to_pixel(conn.format, colour));
    xcb_change_gc(conn.xcb, slot->gc, XCB_GC_FOREGROUND, &pixel);
    if (width == 1 && height == 1) {
        const xcb_point_t point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
        xcb_poly_point(conn.xcb, XCB_COORD_MODE_ORIGIN, static_cast<xcb_drawable_t>(slot->id), slot->gc, 1, &point);
    } else {
        const xcb_rectangle_t box{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
        xcb_poly_fill_rectangle(conn.xcb, static_cast<xcb_drawable_t>(slot->id), slot->gc, 1, &box);
    }
    conn.box_queued = true;
}

// The flush puts every frame on the wire by itself: a frame is drawn when
// it ends, never batched with the next one. xcb_flush polls the socket
// once and writes the frame in one writev; where that poll finds the
// server has sent something it reads it too, so the next dispatch_event
// finds it queued without a poll or a read of its own. A flush with
// nothing queued makes no call. A flush that fails lost the connection,
// and the frame did not reach the server.
bool end_drawing() {
    if (!conn.context) return false;
    conn.context = nullptr;
    if (xcb_flush(conn.xcb) <= 0) connection_lost();
    conn.flush_read = conn.box_queued;
    conn.box_queued = false;
    return !conn.lost;
}

}  // namespace x11
