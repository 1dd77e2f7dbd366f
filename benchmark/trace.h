// How steady a run was (--trace): the clock read every 64 frames into
// memory taken before the first tick reading, and what the record makes
// of those readings once the run is over. Without --trace nothing here is
// touched: the frames are another instantiation of the loop (frames.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shared/steady_clock.h"
#include "platform/window_system.h"
#include "workload/workload.h"

// Frames between two readings: a power of two, so that the frames test
// for a reading with one mask.
constexpr std::int32_t trace_every = 64;

// One reading at each multiple of trace_every frames drawn, from 0, and
// one after the last frame.
constexpr std::int32_t trace_readings = (workload::boxes - 1) / trace_every + 2;

// Nanoseconds of a steady clock on every build (platform/shared/steady_clock.h).
inline std::int64_t trace_clock() { return steady_clock_ns(); }

// The readings of one run: trace_readings of them, taken (and written
// once, so that their pages are the process's) before the first run; none
// without --trace.
struct TraceReadings {
    std::vector<std::int64_t> ns;
};

// A traced run as the record gives it (docs/record.schema.json, a run's
// "trace"): its progress, its longest gap and the spread of its intervals.
struct RunTrace {
    // Milliseconds from the first reading when 64 * i frames had been
    // drawn, the last when all of them had.
    std::vector<double> progress_ms;
    // The longest time between two readings, and the first frame (from
    // 1) drawn in it.
    double longest_gap_ms = 0;
    std::int32_t longest_gap_frame = 0;
    // The full 64-frame intervals (the last, shorter one left out).
    double median_ms = 0, p99_ms = 0, max_ms = 0;
};

RunTrace trace_of(const TraceReadings& readings);

// A run's "trace" in the record.
Conditions trace_value(const RunTrace& trace);
