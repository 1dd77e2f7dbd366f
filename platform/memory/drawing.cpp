// The boxes, filled with pixman_fill: the call the Wayland backend and the
// X servers here use for a solid box, with nothing around it.
#include <pixman.h>

#include "backend.h"

namespace memory {

const WindowSlot* context = nullptr;

void begin_drawing(int number) {
    context = number >= 0 && number < max_windows && windows[number].pixels ? &windows[number] : nullptr;
}

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    if (!context) return;
    // Clipped to the window, as a window system clips it.
    const int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
    const int right = x + width < context->width ? x + width : context->width;
    const int bottom = y + height < context->height ? y + height : context->height;
    if (right <= left || bottom <= top) return;
    // 0x00BBGGRR to x8r8g8b8.
    const std::uint32_t pixel = (colour & 0xffu) << 16 | (colour & 0xff00u) | (colour >> 16 & 0xffu);
    pixman_fill(context->pixels, context->width, 32, left, top, right - left, bottom - top, pixel);
}

// The pixels are in place once pixman_fill returns: nothing is left to hand
// over, and a frame on an open window is a frame drawn.
bool end_drawing() {
    const bool drawn = context != nullptr;
    context = nullptr;
    return drawn;
}

}  // namespace memory
