// The numbered windows as buffers in memory, and the dispatch, which has
// only the layer's own queue to look at.
#include <new>

#include "backend.h"
#include "platform/shared/event_queue.h"

namespace memory {

WindowSlot windows[max_windows];

namespace {

// The button-face colour of the background, RGB(240, 240, 240).
constexpr std::uint32_t button_face = 0xf0f0f0u;

}  // namespace

// No screen clamps it and nothing places it. Every pixel is written here,
// before the clock starts, as a window's buffer is, so that no page of it
// is first touched inside the timed span.
void open_window(int number, int, int, int width, int height, const char*, WindowStyle) {
    if (number < 0 || number >= max_windows || width <= 0 || height <= 0) return;
    close_window(number);
    WindowSlot& slot = windows[number];
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    slot.pixels = new (std::nothrow) std::uint32_t[count];
    if (!slot.pixels) {
        record_failure("the window could not be made: no memory for its pixels");
        return;
    }
    for (std::size_t i = 0; i < count; ++i) slot.pixels[i] = button_face;
    slot.width = width;
    slot.height = height;
}

void close_window(int number) {
    if (number < 0 || number >= max_windows) return;
    WindowSlot& slot = windows[number];
    if (context == &slot) context = nullptr;
    delete[] slot.pixels;
    slot = WindowSlot{};
}

int dispatch_event() {
    int event = event_none;
    return take_queued_event(event) ? event : event_none;
}

}  // namespace memory
