// A steady clock in nanoseconds for every build, for the readings of a
// traced run (benchmark/trace.h): the C++ library's steady_clock is the
// wall clock in the Windows build's runtime (GetSystemTimeAsFileTime, in
// steps of up to 15.6 ms there), so Windows reads its performance counter.
#pragma once

#include <cstdint>

std::int64_t steady_clock_ns();
