// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include "backend.h"
#include "operations.h"
#include "platform/platform.h"

namespace wayland {

namespace {

constexpr int roundtrip_timeout_ms = 5000;
constexpr int shown_timeout_ms = 2000;

void on_frame_done(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener frame_listener = {on_frame_done};

// The round trip proves every request processed; the frame callback, that
// the compositor has also drawn the result. The callback needs a commit to
// ride on, and one with damage, or an idle compositor may not repaint at
// all: one pixel, rewritten unchanged.
void finish_drawing() {
    if (!roundtrip(roundtrip_timeout_ms)) return;
    for (WindowSlot& slot : conn.windows)
        if (slot.attached) {
            wait_until_shown(slot, shown_timeout_ms);
            return;
        }
}

}  // namespace

bool wait_until_shown(WindowSlot& slot, int timeout_ms) {
    if (!connected() || !slot.attached) return false;
    bool shown = false;
    wl_callback* callback = wl_surface_frame(slot.surface);
    wl_callback_add_listener(callback, &frame_listener, &shown);
    wl_surface_attach(slot.surface, slot.buffer.buffer, 0, 0);
    wl_surface_damage_buffer(slot.surface, 0, 0, 1, 1);
    wl_surface_commit(slot.surface);
    // An unanswered callback must not fire into this frame later.
    if (!dispatch_until(shown, timeout_ms)) wl_callback_destroy(callback);
    return shown;
}


std::int32_t read_ticks() {
    finish_drawing();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonic_ms()));
}

}  // namespace wayland
