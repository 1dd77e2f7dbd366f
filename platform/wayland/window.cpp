// Numbered xdg_toplevel windows and the non-waiting event dispatch.
//
// A Wayland client cannot place its window: where it goes is the
// compositor's choice. What the window asks for is a fixed size (min =
// max) and no decoration object, so compositors that honour that show it
// borderless and floating; sway then centres it.
#include <algorithm>

#include "backend.h"
#include "input.h"
#include "platform/shared/event_queue.h"
#include "platform/shared/heap.h"
#include "platform/shared/text_encoding.h"

namespace wayland {

namespace {

// How long open_window() waits for the first configure, and then for the
// first full buffer to be shown.
constexpr int configure_timeout_ms = 3000;
constexpr int shown_timeout_ms = 3000;

// Every configure is acked; after the first, the surface is committed
// again so the compositor applies the ack to what it shows.
void on_surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    WindowSlot& slot = *static_cast<WindowSlot*>(data);
    xdg_surface_ack_configure(surface, serial);
    slot.configured = true;
    if (slot.attached) wl_surface_commit(slot.surface);
}
const xdg_surface_listener surface_listener = {on_surface_configure};

// The size the compositor suggests is not taken: the window keeps its own.
void on_toplevel_configure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}

// The window stays; the request only becomes an event.
void on_toplevel_close(void*, xdg_toplevel*) { queue_event(event_close); }
// The last two events come only from xdg_wm_base 4 and 5, not bound.
const xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, nullptr, nullptr};

}  // namespace


void open_window(int number, int, int, int width, int height, const char* title, WindowStyle) {
    if (number < 0 || number >= max_windows) return;
    // A later run of several, after the compositor went: its mark says
    // why it has no window, not what follows from that.
    if (!connected()) {
        if (conn.lost) record_failure("no window: the connection to the compositor was lost in an earlier run");
        return;
    }
    close_window(number);
    if (!conn.compositor || !conn.shm || !conn.wm_base) return;

    // The requested position is ignored (the compositor places windows);
    // the size is clamped to the output.
    const Rect output = output_area();
    if (output.width > 0) width = std::min(width, output.width);
    if (output.height > 0) height = std::min(height, output.height);
    width = std::max(1, width);
    height = std::max(1, height);

    WindowSlot& slot = conn.windows[number];
    slot.surface = wl_compositor_create_surface(conn.compositor);
    slot.shell_surface = xdg_wm_base_get_xdg_surface(conn.wm_base, slot.surface);
    xdg_surface_add_listener(slot.shell_surface, &surface_listener, &slot);
    slot.toplevel = xdg_surface_get_toplevel(slot.shell_surface);
    xdg_toplevel_add_listener(slot.toplevel, &toplevel_listener, &slot);
    xdg_toplevel_set_title(slot.toplevel, utf8_from_latin1(title).c_str());
    xdg_toplevel_set_app_id(slot.toplevel, "boxbench");
    xdg_toplevel_set_min_size(slot.toplevel, width, height);
    xdg_toplevel_set_max_size(slot.toplevel, width, height);
    wl_surface_commit(slot.surface);
    slot.buffer = create_buffer(width, height, to_pixel(button_face));

    // Without its first configure or its buffer the window never takes a
    // frame.
    if (!dispatch_until(slot.configured, configure_timeout_ms)) {
        if (connected()) record_failure("the compositor did not configure the window in time");
        return;
    }
    if (!slot.buffer.buffer) {
        record_failure("the window could not be made: no shared memory for its buffer");
        return;
    }
    wl_surface_attach(slot.surface, slot.buffer.buffer, 0, 0);
    wl_surface_damage_buffer(slot.surface, 0, 0, width, height);
    wl_surface_commit(slot.surface);
    slot.attached = true;
    if (!wait_until_shown(slot, shown_timeout_ms) && connected())
        record_failure("the window did not reach the screen in time");
    // The frames come next; each of their requests has libwayland allocate
    // a message (platform/shared/heap.cpp).
    fill_heap_holes();
}

void close_window(int number) {
    if (number < 0 || number >= max_windows) return;
    WindowSlot& slot = conn.windows[number];
    if (!slot.surface) return;
    if (conn.context == &slot) conn.context = nullptr;
    forget_surface(slot.surface);
    // After the connection is lost no request is sent; the objects are
    // freed all the same.
    destroy_proxy(slot.toplevel, xdg_toplevel_destroy);
    destroy_proxy(slot.shell_surface, xdg_surface_destroy);
    destroy_proxy(slot.surface, wl_surface_destroy);
    destroy_buffer(slot.buffer);
    flush();
    slot = WindowSlot{};
}

// Takes in what the socket holds without waiting (libwayland's read is
// non-blocking) and lets the listeners turn it into the layer's events:
// libwayland runs every listener of what was read at once, so it is the
// queue that hands out at most one event per call.
int dispatch_event() {
    int queued;
    if (take_queued_event(queued)) return queued;
    if (!connected()) return event_none;
    if (wl_display_prepare_read(conn.display) == 0 && wl_display_read_events(conn.display) < 0) {
        lose_connection("connection to the compositor lost");
        return event_none;
    }
    const int handled = wl_display_dispatch_pending(conn.display);
    if (handled < 0) {
        lose_connection("connection to the compositor lost");
        return event_none;
    }
    if (take_queued_event(queued)) return queued;
    return handled > 0 ? event_other : event_none;
}

}  // namespace wayland
