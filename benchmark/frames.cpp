// The frame loop: where the benchmark's whole cost is spent, one box per
// frame through the layer of platform/platform.h. Start at run_frames().
#include "frames.h"

#include "platform/platform.h"
#include "run_state.h"
#include "workload/ranrot.h"
#include "workload/workload.h"

std::int32_t frame_index;

// Everything in the loop body is the benchmark's cost: no allocation,
// logging or waiting may be added here.
void run_frames() {
    seed_random(workload::seed);
    for (frame_index = 0; frame_index < workload::boxes; ++frame_index) {
        dispatch_event();
        begin_drawing(0);
        const workload::Box box = workload::next_box(draw_random);
        fill_box(box.x, box.y, box.width, box.height, box.colour);
        end_drawing();
    }
}
