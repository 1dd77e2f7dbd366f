// The run's whole state: two tick readings and the frame counter.
#pragma once

#include <cstdint>

extern std::int32_t start_ticks;
extern std::int32_t end_ticks;
extern std::int32_t frame_index;
