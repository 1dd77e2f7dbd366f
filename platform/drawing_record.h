// Whether the run drew every frame: the layer counts the frames it is asked
// to draw and records the first reason drawing stopped before the last, so
// that a rate measured over frames that were never drawn is not taken for
// a result. Every backend's show_message() adds the line made here; the
// backends call the rest where drawing can stop (a lost connection, a
// destroyed window, a barrier that did not complete).
#pragma once

#include <cstdint>
#include <string>

// The frames of one run: frame 1 to 50001.
constexpr std::int32_t frames_per_run = 50001;

// Frames begun so far; a backend's begin_drawing() adds one.
extern std::int32_t frames_begun;

inline void count_frame() { ++frames_begun; }

// Records that drawing stopped at the frame being drawn (before the first,
// at the first), for `reason`; the first reason stays. Nothing is recorded
// once the closing tick reading has been taken: what goes wrong after the
// timed span does not touch the rate.
void record_drawing_stopped(const char* reason);

// Called by each backend's read_ticks() once its barrier is done: the
// reading after the frames closes the timed span.
void note_tick_reading();

// The line that follows the result when drawing stopped, without a line
// break; empty when every frame was drawn.
std::string drawing_stopped_line();

// `text` with that line after it on a line of its own, or `text` alone.
std::string with_drawing_stopped_line(const char* text);
