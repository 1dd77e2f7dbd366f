// The frame loop: where the benchmark's whole cost is spent, one box per
// frame through the layer of platform/platform.h. Start at run_frames().
#include "frames.h"

#include "platform/platform.h"
#include "run_state.h"

std::int32_t frame_index;

// Everything in the loop body is the benchmark's cost: no allocation,
// logging or waiting may be added here.
void run_frames() {
    seed_random(250);
    for (frame_index = 0; frame_index <= 50000; ++frame_index) {
        dispatch_event();
        begin_drawing(0);
        // The draw order fixes which number lands in which box.
        const std::int32_t blue = draw_random(255);
        const std::int32_t green = draw_random(255);
        const std::int32_t red = draw_random(255);
        const std::int32_t height = draw_random(400);
        const std::int32_t width = draw_random(400);
        const std::int32_t y = draw_random(700);
        const std::int32_t x = draw_random(1000);
        fill_box(x, y, width, height, compose_colour(red, green, blue));
        end_drawing();
    }
}
