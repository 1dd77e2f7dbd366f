// From two tick readings to the text of the result box.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds between two readings of the wrapping 32-bit counter: their
// unsigned difference, right across 2^31 and the wrap at 2^32.
double elapsed_ms(std::int32_t start, std::int32_t end);

// Frames per second: workload::counted_frames over the seconds, one frame
// fewer than are drawn (workload/workload.h says why).
// 0 ms is not guarded: the rate is then infinite.
double frame_rate(std::int32_t start, std::int32_t end);

// "avg-FPS =  " + the rate as a float with one decimal + " FPS".
std::string result_text(double rate);
