// The tick counter, and the barrier that makes a reading mean "all drawing
// so far is done".
#include <emscripten.h>

#include <cmath>

#include "backend.h"

namespace web {

namespace {

// A one-pixel getImageData from an open window: the canvas must carry out
// every drawing call made before it to answer, wherever it draws (on the
// processor or the graphics card), and whether or not the page is shown.
// Then performance.now(), in milliseconds with the fraction the browser
// allows (coarsened against timing attacks: 5 to 100 µs, 1 ms in some).
EM_JS(double, web_read_clock, (int number), {
    if (number >= 0) Module.windows[number].context.getImageData(0, 0, 1, 1);
    return performance.now();
});

}  // namespace

// The ticks are its whole milliseconds, wrapping at 2^32; the nanoseconds
// the same reading.
bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    int drawn_on = -1;
    for (int number = 0; number < max_windows && drawn_on < 0; ++number)
        if (window_open(number)) drawn_on = number;
    const double now_ms = web_read_clock(drawn_on);
    ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(now_ms))));
    ns = std::llround(now_ms * 1e6);
    return true;
}

// A page can read neither its own processor time nor the browser's.
void read_processor_times(ProcessorTimes& times) { times = ProcessorTimes{}; }

}  // namespace web
