// The monotonic clock in milliseconds, for the Linux backends' tick
// readings and every bounded wait of theirs.
#pragma once

#include <cstdint>
#include <ctime>

inline std::uint64_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}
