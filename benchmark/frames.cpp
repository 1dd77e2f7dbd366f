// The frame loop: where the benchmark's whole cost is spent, one box per
// frame, each operation a direct call into the chosen backend. The loop
// itself is run_frames_on() in frames.h; start there.
#include "frames.h"

void run_frames(std::int32_t count) { run_frame_loop(count); }
