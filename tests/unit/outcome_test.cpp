// The layer's outcome of a run (platform/outcome.h): where drawing
// stopped, from the frames it counted, when no backend said why.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/outcome.h"

namespace {

struct SilentStop {
    std::int32_t handed_over;  // frames of the timed span that reached the window
    std::int32_t stop_frame;   // the first that did not
};

// Frames stopped reaching the window (end_drawing said so, frame after
// frame) and no backend named a reason: the record and the mark must name
// the frame after the last one handed over, the first that was lost.
TEST(Outcome, ASilentStopIsTheFrameAfterTheLastHandedOver) {
    for (const SilentStop& c : {SilentStop{1, 2}, SilentStop{20417, 20418}, SilentStop{50000, 50001}}) {
        SCOPED_TRACE(std::to_string(c.handed_over) + " frames handed over");
        begin_run();
        note_tick_reading(true);
        frames.handed_over = c.handed_over;
        note_tick_reading(true);
        const RunOutcome outcome = run_outcome();
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(outcome.frames_drawn, c.handed_over);
        EXPECT_EQ(outcome.stop_frame, c.stop_frame);
        EXPECT_EQ(run_mark(), "boxbench: drawing stopped at frame " + std::to_string(c.stop_frame) +
                                  " of 50001: no window was open to draw on; the rate above is not a measurement");
    }
}

}  // namespace
