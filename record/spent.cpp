// Who spent a record's time (see spent.h).
#include "spent.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bootstrap.h"

namespace {

// The median of one quantity over the chosen runs that have it, in
// microseconds a frame.
std::optional<double> median_per_frame(const ComparedRecord& record, bool complete_only,
                                       std::optional<long long> RecordRun::*field) {
    std::vector<double> per_frame;
    for (const RecordRun& run : record.runs)
        if ((run.complete || !complete_only) && run.*field)
            per_frame.push_back(static_cast<double>(*(run.*field)) / 1000.0 / record.counted_frames);
    if (per_frame.empty()) return std::nullopt;
    return median_of(per_frame);
}

// Half the span or more: the side was busy for most of it.
constexpr double busy_share = 0.5;

}  // namespace

std::string microseconds_text(double us) {
    char text[32];
    std::snprintf(text, sizeof text, us < 10 ? "%.2f µs" : "%.1f µs", us);
    return text;
}

std::string side_text(std::optional<double> us, double elapsed_us) {
    if (!us) return "unknown";
    char share[24];
    std::snprintf(share, sizeof share, " (%.0f %%)", *us / elapsed_us * 100);
    return microseconds_text(*us) + share;
}

std::optional<SpentPerFrame> spent_per_frame(const ComparedRecord& record) {
    const bool complete_only = record.complete_runs > 0;
    const std::optional<double> elapsed = median_per_frame(record, complete_only, &RecordRun::elapsed_ns);
    if (!elapsed || !(*elapsed > 0)) return std::nullopt;
    return SpentPerFrame{*elapsed, median_per_frame(record, complete_only, &RecordRun::client_processor_ns),
                         median_per_frame(record, complete_only, &RecordRun::server_processor_ns)};
}

std::string pace_setter(const SpentPerFrame& spent) {
    // The side not known may have been the busier.
    if (!spent.client_us || !spent.server_us) return "who set the pace is unknown";
    const bool client_busier = *spent.client_us >= *spent.server_us;
    if (std::max(*spent.client_us, *spent.server_us) < busy_share * spent.elapsed_us)
        return "neither side was busy for half the span: the time went to waiting";
    return client_busier ? "the client set the pace" : "the server set the pace";
}

std::string spent_text(const SpentPerFrame& spent) {
    return microseconds_text(spent.elapsed_us) + " elapsed, client " + side_text(spent.client_us, spent.elapsed_us) +
           ", server " + side_text(spent.server_us, spent.elapsed_us) + ": " + pace_setter(spent);
}
