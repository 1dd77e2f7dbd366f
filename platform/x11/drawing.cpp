// Drawing contexts and boxes. A context is the window's one GC, so a frame
// creates nothing; Xlib's GC cache sends only the foreground that a box
// actually uses. The GC is made black; opening a context does not set it
// back, since the one drawing call sets its own colour first, so the black
// front colour a context promises is never drawn with and a frame makes one
// XSetForeground call, not two.
#include <X11/Xlib.h>

#include "backend.h"

namespace x11 {

void begin_drawing(int number) {
    end_drawing();
    if (!connected() || number < 0 || number >= max_windows || !conn.windows[number].shown) return;
    conn.context = &conn.windows[number];
}

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    const WindowSlot* slot = conn.context;
    if (!slot || width <= 0 || height <= 0) return;
    XSetForeground(conn.display, slot->gc, to_pixel(conn.format, colour));
    if (width == 1 && height == 1)
        XDrawPoint(conn.display, slot->id, slot->gc, x, y);
    else
        XFillRectangle(conn.display, slot->id, slot->gc, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
}

// The flush puts every frame on the wire by itself: a frame is drawn when
// it ends, never batched with the next one. A lost connection shows in
// the I/O error of this flush or of a request before it, and the frame
// then did not reach the server; Xlib sends nothing more after that error.
bool end_drawing() {
    if (!conn.context) return false;
    conn.context = nullptr;
    XFlush(conn.display);
    return !conn.lost;
}

}  // namespace x11
