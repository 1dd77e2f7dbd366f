// The monotonic clock, for the Linux backends' tick readings (milliseconds
// and nanoseconds of one reading) and every bounded wait of theirs.
#pragma once

#include <cstdint>
#include <ctime>

inline std::int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline std::uint64_t monotonic_ms() { return static_cast<std::uint64_t>(monotonic_ns()) / 1000000u; }

// A tick reading from one moment of the clock: its milliseconds wrapped at
// 2^32, and the moment itself in nanoseconds.
inline void read_monotonic(std::int32_t& ticks, std::int64_t& ns) {
    ns = monotonic_ns();
    ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ns) / 1000000u));
}
