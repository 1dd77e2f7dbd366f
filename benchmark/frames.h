// The frame loop, the timed part of the run; the run (run.h) calls it
// between two tick readings.
#pragma once

#include <cstdint>

#include "platform/outcome.h"
#include "platform/window_system.h"
#include "run_state.h"
#include "trace.h"
#include "workload/ranrot.h"
#include "workload/workload.h"

// One frame: at most one pending event handled without waiting, then the
// workload's next box filled on window 0 in a drawing context of its own.
// Everything in it is the benchmark's cost: no allocation, logging or
// waiting may be added here. `ws` is a backend's table, known when this is
// compiled, so each operation is a direct call into that backend; what the
// layer adds is the count of frames handed over, one addition. A
// `presented` frame asks the window system to tell how it was shown
// (--presentation), which only the loop of such a run does.
template <const WindowSystem& ws, bool presented = false>
inline void draw_frame() {
    ws.dispatch_event();
    ws.begin_drawing(0);
    const workload::Box box = workload::next_box(draw_random);
    ws.fill_box(box.x, box.y, box.width, box.height, box.colour);
    if constexpr (presented)
        frames.handed_over += ws.end_presented_drawing();
    else
        frames.handed_over += ws.end_drawing();
}

// Seeds the generator and draws the workload's boxes (workload/workload.h)
// on window 0, one per frame, or only the first `count` of them. The
// window must already be open.
template <const WindowSystem& ws>
inline void draw_workload(std::int32_t count) {
    seed_random(workload::seed);
    for (frame_index = 0; frame_index < count; ++frame_index) draw_frame<ws>();
}

// The same, as the run's timed part: never inlined, so that callgrind and
// perf find the run's loop by its name (bench/callgrind.py), and only it,
// not the untimed drawing of the machine's ceiling (run.h). Everything of
// ours it calls is inlined into it (flatten; across files where the build
// is optimised at link time, as the native one is): a frame's checks and
// the backend's code around its library calls cost what they would in a
// client written as one loop, with no call of our own left between the
// loop and the library.
template <const WindowSystem& ws>
[[gnu::noinline, gnu::flatten]] void run_frames(std::int32_t count = workload::boxes) {
    draw_workload<ws>(count);
}

// The run's timed part when it is watched (--trace, --presentation): the
// same frames, with the clock read into `readings` every 64 frames where
// `traced` (nothing allocated, written or waited for), and each frame's
// presentation asked for where `presented`. A loop of its own, so that
// the plain run's (run_frames above) stays as it is; flattened as that
// one is, so that the two differ by the readings alone.
template <const WindowSystem& ws, bool traced, bool presented>
[[gnu::noinline, gnu::flatten]] void run_watched_frames(TraceReadings& readings) {
    std::int64_t* const at = readings.ns.data();
    seed_random(workload::seed);
    for (frame_index = 0; frame_index < workload::boxes; ++frame_index) {
        if constexpr (traced)
            if ((frame_index & (trace_every - 1)) == 0) at[frame_index / trace_every] = trace_clock();
        draw_frame<ws, presented>();
    }
    if constexpr (traced) at[trace_readings - 1] = trace_clock();
}
