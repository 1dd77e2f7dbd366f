// The frame loop, the timed part of the run; main.cpp calls it between
// two tick readings.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "run_state.h"
#include "workload/ranrot.h"
#include "workload/workload.h"

// One frame: at most one pending event handled without waiting, then the
// workload's next box filled on window 0 in a drawing context of its own.
// Everything in it is the benchmark's cost: no allocation, logging or
// waiting may be added here. `system` is a backend's table, known when
// this is compiled, so each operation is a direct call into that backend
// (FrameOperations, platform/platform.h).
template <const WindowSystem& system>
inline void draw_frame() {
    using layer = FrameOperations<system>;
    layer::dispatch_event();
    layer::begin_drawing(0);
    const workload::Box box = workload::next_box(draw_random);
    layer::fill_box(box.x, box.y, box.width, box.height, box.colour);
    layer::end_drawing();
}

// Seeds the generator and draws the first `count` of the workload's boxes
// on window 0, one per frame, through `system`. The layer makes one of
// these for each window system of the build and picks the one of the
// run's when it picks the table (platform/window_systems.cpp).
template <const WindowSystem& system>
void run_frames_on(std::int32_t count) {
    seed_random(workload::seed);
    for (frame_index = 0; frame_index < count; ++frame_index) draw_frame<system>();
}

// The timed part of the run: seeds the generator and draws the workload's
// boxes (workload/workload.h) on window 0, one per frame, or only the
// first `count` of them. The window must already be open.
void run_frames(std::int32_t count = workload::boxes);
