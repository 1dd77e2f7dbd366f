// The frame loop, the timed part of the run; main.cpp calls it between
// two tick readings.
#pragma once

// The timed part of the run: seeds the generator and draws the workload's
// boxes (workload/workload.h) on window 0, one per frame. The window must
// already be open.
void run_frames();
