// Drawing contexts and boxes, straight into the buffer the compositor shows.
//
// The window has one wl_shm buffer that stays attached, and a box is
// written into it while the compositor may be reading it. That knowingly
// departs from the protocol's rule to draw only into a released buffer: it
// is the Wayland form of drawing onto the visible window, which is what the
// run measures, and what X11 and GDI do too. A repaint may catch a box half
// filled; the next commit's damage repaints it whole, so the final image is
// exact. Waiting for wl_buffer.release or a frame callback would instead
// pace the frames to the compositor's repaints, and a second buffer would
// mean copying every box twice: neither is drawing a box.
#include <pixman.h>

#include <algorithm>

#include "backend.h"

namespace wayland {

void begin_drawing(int number) {
    end_drawing();
    if (!connected() || number < 0 || number >= max_windows) return;
    WindowSlot& slot = conn.windows[number];
    if (!slot.attached) return;
    conn.context = &slot;
    conn.damage = Damage{slot.buffer.width, slot.buffer.height, 0, 0};
}

// pixman's fill is vectorised, as the fill the X server itself runs.
void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    WindowSlot* slot = conn.context;
    if (!slot || width <= 0 || height <= 0) return;
    const Buffer& b = slot->buffer;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, b.width), y1 = std::min(y + height, b.height);
    if (x1 <= x0 || y1 <= y0) return;
    pixman_fill(b.pixels, b.stride / 4, 32, x0, y0, x1 - x0, y1 - y0, to_pixel(colour));
    Damage& d = conn.damage;
    d.x0 = std::min(d.x0, x0);
    d.y0 = std::min(d.y0, y0);
    d.x1 = std::max(d.x1, x1);
    d.y1 = std::max(d.y1, y1);
}

// One commit per frame, sent at once: a frame is shown when it ends, never
// batched with the next one. The buffer is attached again so that the
// compositor reads it anew. The frame is handed over once it is written to
// the socket.
bool end_drawing() {
    WindowSlot* slot = conn.context;
    if (!slot) return false;
    conn.context = nullptr;
    wl_surface_attach(slot->surface, slot->buffer.buffer, 0, 0);
    const Damage& d = conn.damage;
    if (d.x1 > d.x0) wl_surface_damage_buffer(slot->surface, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
    wl_surface_commit(slot->surface);
    return flush();
}

}  // namespace wayland
