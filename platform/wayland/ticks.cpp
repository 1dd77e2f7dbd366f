// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include "backend.h"
#include "platform/shared/processor_time.h"

namespace wayland {

namespace {

constexpr int barrier_timeout_ms = 5000;

const char* const barrier_missed = "the compositor did not answer the tick barrier within 5 s";

// What the barrier waits for: one round trip (wl_display_sync) after the
// last commit. The boxes are filled by this process into the shared buffer
// before their frame's commit is sent, so every pixel is in place already;
// the sync's answer, sent after every request before it, proves that the
// compositor has received and applied each commit. Showing the result on
// screen is the compositor's own repaint, paced by its outputs and skipped
// for a surface nobody sees (another workspace, a covered or minimised
// window): waiting for it (a frame callback) would put the compositor's
// visibility into the rate. A compositor answers a sync at once whatever
// it shows; one that does not within the bound marks the run, as does a
// connection lost while waiting (lose_connection says so).
bool finish_drawing() {
    if (!connected()) return !conn.lost;
    if (roundtrip(barrier_timeout_ms)) return true;
    if (connected()) record_drawing_stopped(barrier_missed);
    return false;
}

void on_frame_done(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener frame_listener = {on_frame_done};

}  // namespace

// Only the opening of a window waits for the screen: there the window must
// be seen before the run starts. The callback needs a commit to ride on,
// and one with damage, or an idle compositor may not repaint at all: one
// pixel, rewritten unchanged.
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

bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    const bool finished = finish_drawing();
    read_monotonic(ticks, ns);
    return finished;
}

// The server is the compositor on the other end of the socket, every
// thread of it.
void read_processor_times(ProcessorTimes& times) {
    times.client_ns = own_processor_ns();
    times.server_ns = connected() ? process_processor_ns(peer_process(wl_display_get_fd(conn.display))) : -1;
}

}  // namespace wayland
