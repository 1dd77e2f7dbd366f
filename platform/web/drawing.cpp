// Drawing contexts and boxes, straight onto the canvas through its 2D
// context: a box is `fillStyle` and `fillRect`. The canvas takes each call
// as it comes; nothing is batched by us, and nothing is handed over at the
// end of a frame, since the browser shows the canvas once the task that
// draws on it is done.
#include <emscripten.h>

#include "backend.h"

namespace web {

namespace {

// The window the open context draws on, or -1.
int drawing_on = -1;

// The colour as CSS's #rrggbb, from the table below.
EM_JS(void, web_fill_box, (int number, int x, int y, int width, int height, int colour), {
    const context = Module.windows[number].context;
    const hex = Module.hex;
    context.fillStyle = "#" + hex[colour & 255] + hex[(colour >> 8) & 255] + hex[(colour >> 16) & 255];
    context.fillRect(x, y, width, height);
});

// The 256 two-digit hex numbers, made once, before any frame.
EM_JS(void, web_make_hex_table, (), {
    if (Module.hex) return;
    Module.hex = [];
    for (let i = 0; i < 256; ++i) Module.hex.push((i < 16 ? "0" : "") + i.toString(16));
});

}  // namespace

void prepare_drawing() { web_make_hex_table(); }

void end_drawing_on(int number) {
    if (drawing_on == number) end_drawing();
}

// The context's defaults (black) are never seen: every box sets its colour.
void begin_drawing(int number) {
    end_drawing();
    if (!window_open(number)) return;  // no window: an empty context, every box draws nothing
    drawing_on = number;
}

// fillRect covers [x, x + width) x [y, y + height) at whole-pixel corners,
// clipped to the canvas; an empty box is no call at all.
void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    if (drawing_on < 0 || width <= 0 || height <= 0) return;
    web_fill_box(drawing_on, x, y, width, height, static_cast<int>(colour));
}

// The canvas has taken every call as it came: a frame with a window is
// handed over.
bool end_drawing() {
    const bool drew = drawing_on >= 0;
    drawing_on = -1;
    return drew;
}

}  // namespace web
