// What the layer keeps of a run, the same on every backend: the failures
// backends report (platform/window_system.h), whether and where drawing
// stopped, the tick readings and the frames of the timed span that reached
// a window. From them comes the one line that marks a result as not a
// measurement: a rate over frames that were never drawn is the rate of an
// empty loop. The run (benchmark/run.h) notes the readings and the frames;
// nothing here calls a backend.
#pragma once

#include <cstdint>
#include <string>

// The frames of the timed span handed over on a window that was ready to
// draw: the run adds each frame's end_drawing() to it, one addition.
struct FrameCount {
    std::int32_t handed_over = 0;
};
extern FrameCount frames;

// A tick reading was taken, its barrier `completed` or not. The first
// opens the timed span (the frame count starts from nothing), the second
// closes it.
void note_tick_reading(bool completed);

// Starts the outcome of a run, before its window is opened: the frame
// count, the tick readings and where drawing stopped start again; the
// failures stay for the report at the end. A process that never calls it
// makes one run.
void begin_run();

// How the run since begin_run() went, as its mark tells it.
struct RunOutcome {
    bool complete;
    std::int32_t frames_drawn;  // handed over on a window ready to draw
    std::int32_t stop_frame;    // the first frame that did not reach a window; 0 when complete
    std::string reason;         // why, in the mark's words; empty when complete
};
RunOutcome run_outcome();

// The mark of the run since begin_run() alone, empty when it is complete:
// unmarked only when all 50,001 frames of the span were handed over, both
// readings completed and drawing never stopped; else, one line:
//   boxbench: drawing stopped at frame N of 50001: WHY; the rate above is not a measurement
//   boxbench: nothing was drawn: WHY; the rate above is not a measurement
std::string run_mark();

// The line that follows the result: the mark of the one run, or after
// several, one line for each run that was marked, "boxbench: run K of N: ...";
// empty when every run was complete.
std::string result_mark();

// "boxbench: N <system> failure(s), the first: WHAT", or empty without
// failures.
std::string failure_report(const char* system_name);
