// The steady clock (see steady_clock.h).
#include "steady_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <ctime>
#endif

#if defined(_WIN32)
std::int64_t steady_clock_ns() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // In two parts, so that days of counting at 10 MHz do not overflow.
    const std::int64_t count = now.QuadPart;
    return count / frequency * 1000000000 + count % frequency * 1000000000 / frequency;
}
#else
std::int64_t steady_clock_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
#endif
