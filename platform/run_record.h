// What the backends report and the layer keeps: the failures, for the
// report at the end of the run; whether and where drawing stopped; and the
// frames of the timed span that reached a window. From them comes the one
// line that marks a result as not a measurement, the same on every
// backend: a rate over frames that were never drawn is the rate of an
// empty loop.
#pragma once

#include <cstdint>
#include <string>

// --- What a backend reports ---
//
// The layer counts the frames that reach a window ready to draw, and marks
// the run by that count; a backend says what happened, in the window
// system's own words where it has any, and the layer puts it in the mark.

// Something the run relies on failed: no display, a window that could not
// be made or was not configured in time, no device context. The first is
// kept for the report at the end, the last one before the closing tick
// reading as the reason where frames did not reach a window; nothing here
// allocates, and nothing stops the run.
void record_failure(const char* what);

// Frames were handed over but, from the frame being drawn on (the one
// after the last handed over), did not reach a window, for `why`: the
// connection was lost, another client destroyed the window, a barrier went
// unanswered. What the count cannot see. The first reason stays; nothing
// is recorded once the closing tick reading has been taken, since what
// goes wrong after the timed span does not touch the rate.
void record_drawing_stopped(const char* why);

// --- What the layer keeps (platform.cpp counts, run_record.cpp decides) ---

// The frames of the timed span handed over on a window that was ready to
// draw. Kept in the open so that counting costs the frame one addition.
struct FrameCount {
    std::int32_t handed_over = 0;
};
extern FrameCount frames;

// A tick reading was taken, its barrier `completed` or not. The first
// opens the timed span (the frame count starts from nothing), the second
// closes it.
void note_tick_reading(bool completed);

// result_mark() (platform/platform.h) is unmarked only when all 50,001
// frames of the span were handed over, both readings completed and drawing
// never stopped; else, without a line break:
//   boxbench: drawing stopped at frame N of 50001: WHY; the rate above is not a measurement
//   boxbench: nothing was drawn: WHY; the rate above is not a measurement

// "boxbench: N <system> failure(s), the first: WHAT", or empty without
// failures.
std::string failure_report(const char* system_name);
