// The frame loop: where the benchmark's whole cost is spent, one box per
// frame through the layer of platform/platform.h. Start at run_frames().
#include "frames.h"

#include "run_state.h"

std::int32_t frame_index;

void run_frames() {
    seed_random(workload::seed);
    for (frame_index = 0; frame_index < workload::boxes; ++frame_index) draw_frame();
}
