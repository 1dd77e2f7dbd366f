// The run's whole state: two tick readings and the frame counter.
#pragma once

#include <cstdint>

// Defined here, since the run that sets them is a template, made once for
// each window system's table (run.h, frames.h).
inline std::int32_t start_ticks = 0;
inline std::int32_t end_ticks = 0;
inline std::int32_t frame_index = 0;
