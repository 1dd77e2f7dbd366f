// The run's whole state: two tick readings and the frame counter.
#pragma once

#include <cstdint>

extern std::int32_t start_ticks;
extern std::int32_t end_ticks;
// Defined here, since the loop that counts it is made where each window
// system's table is known (benchmark/frames.h).
inline std::int32_t frame_index = 0;
