// What a run's clock readings make in the record (see trace.h).
#include "trace.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace {

// Turns a run's clock readings into the figures its record holds. trace_of goes through the
// nanoseconds in the order they were taken, then sorts the intervals for their percentiles;
// trace_value rounds only what goes into the JSON. At least three readings are needed, since the
// last interval is left out and the percentiles need one.
double ms_between(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1e6; }

// The nearest-rank percentile of sorted values: the smallest one that at
// least `share` of them do not exceed.
double percentile(const std::vector<double>& sorted, double share) {
    // With 781 intervals a share of 0.5 gives rank 391, index 390, and 0.99 gives rank 774, index
    // 773.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

RunTrace trace_of(const TraceReadings& readings) {
    const std::vector<std::int64_t>& ns = readings.ns;
    RunTrace trace;
    trace.progress_ms.reserve(ns.size());
    std::vector<double> intervals;
    intervals.reserve(ns.size());
    for (std::size_t i = 0; i < ns.size(); ++i) {
        trace.progress_ms.push_back(ms_between(ns.front(), ns[i]));
        if (i == 0) continue;
        const double gap = ms_between(ns[i - 1], ns[i]);
        // The first gap is taken whatever its length, so the frame is set even where the clock
        // stood still; of equal gaps the earliest stays.
        if (gap > trace.longest_gap_ms || i == 1) {
            trace.longest_gap_ms = gap;
            // At i = 3 the gap began after 128 frames, so its first frame is 129.
            trace.longest_gap_frame = static_cast<std::int32_t>(i - 1) * trace_every + 1;
        }
        // The last gap may cover fewer than 64 frames; it counts for the longest gap alone.
        if (i + 1 < ns.size()) intervals.push_back(gap);
    }
    std::sort(intervals.begin(), intervals.end());
    trace.median_ms = percentile(intervals, 0.5);
    trace.p99_ms = percentile(intervals, 0.99);
    trace.max_ms = intervals.back();
    return trace;
}

Conditions trace_value(const RunTrace& trace) {
    // Microseconds are plenty, and keep a record of 783 readings short.
    const auto rounded = [](double ms) { return std::round(ms * 1000.0) / 1000.0; };
    Conditions progress = Conditions::array();
    for (const double ms : trace.progress_ms) progress.push_back(rounded(ms));
    return {{"every", trace_every},
            {"progress_ms", progress},
            {"longest_gap", {{"ms", rounded(trace.longest_gap_ms)}, {"frame", trace.longest_gap_frame}}},
            {"intervals",
             {{"frames", trace_every},
              {"median_ms", rounded(trace.median_ms)},
              {"p99_ms", rounded(trace.p99_ms)},
              {"max_ms", rounded(trace.max_ms)}}}};
}
