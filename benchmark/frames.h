// The frame loop, the timed part of the run; main.cpp calls it between
// two tick readings.
#pragma once

#include "platform/platform.h"
#include "workload/ranrot.h"
#include "workload/workload.h"

// One frame: at most one pending event handled without waiting, then the
// workload's next box filled on window 0 in a drawing context of its own.
// Everything in it is the benchmark's cost: no allocation, logging or
// waiting may be added here.
inline void draw_frame() {
    dispatch_event();
    begin_drawing(0);
    const workload::Box box = workload::next_box(draw_random);
    fill_box(box.x, box.y, box.width, box.height, box.colour);
    end_drawing();
}

// The timed part of the run: seeds the generator and draws the workload's
// boxes (workload/workload.h) on window 0, one per frame. The window must
// already be open.
void run_frames();
