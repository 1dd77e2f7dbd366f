// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include <emscripten.h>

#include "backend.h"

namespace web {

namespace {

// A one-pixel getImageData from an open window: the canvas must carry out
// every drawing call made before it to answer, wherever it draws (on the
// processor or the graphics card), and whether or not the page is shown.
// Then performance.now(), in whole milliseconds, wrapping at 2^32.
EM_JS(int, web_read_ticks, (int number), {
    if (number >= 0) Module.windows[number].context.getImageData(0, 0, 1, 1);
    return Math.floor(performance.now()) | 0;
});

}  // namespace

bool read_ticks(std::int32_t& ticks) {
    int drawn_on = -1;
    for (int number = 0; number < max_windows && drawn_on < 0; ++number)
        if (window_open(number)) drawn_on = number;
    ticks = web_read_ticks(drawn_on);
    return true;
}

}  // namespace web
