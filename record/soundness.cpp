// The soundness of a record (see soundness.h).
#include "soundness.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "bootstrap.h"
#include "fields.h"
#include "platform/shared/format.h"
#include "text.h"

namespace {

// Takes a share, not a percentage: 0.05 gives "5.0 %".
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

// Holds the rate as the record wrote it; unlike RecordRun, it is never replaced by one from
// nanoseconds.
struct Run {
    std::optional<double> rate;
    bool complete;
};

std::vector<Run> runs_of(const Field& top) {
    const Field runs = member(top, "runs");
    std::vector<Run> all;
    const Json& list = array_of(runs);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The index goes into the place, so a bad field is reported as, say, "/runs/3/rate".
        const Field run{list[i], runs.place + "/" + std::to_string(i)};
        all.push_back({number_or_null(member(run, "rate")), boolean_of(member(run, "complete"))});
    }
    return all;
}

// The first run against the median of the complete runs after it.
std::optional<std::string> first_run_off(const std::vector<Run>& runs) {
    // Without a complete first run that has a rate there is nothing to compare, and so no warning.
    if (runs.empty() || !runs[0].complete || !runs[0].rate) return std::nullopt;
    std::vector<double> others;
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i].complete && runs[i].rate) others.push_back(*runs[i].rate);
    if (others.empty()) return std::nullopt;
    const double median = median_of(others);
    // A rate of 0 passes number_or_null, so the median can be 0; this keeps it from being the
    // divisor below.
    if (!(median > 0)) return std::nullopt;
    // The sign tells the direction: a first run of 85 against a median of 100 gives -0.15,
    // reported as 15.0 % slower. At 110 the share is exactly the limit, and nothing is said.
    const double off = (*runs[0].rate - median) / median;
    if (std::fabs(off) <= first_run_share) return std::nullopt;
    return "the first run, " + rate_text(*runs[0].rate) + " FPS, is " + percent(std::fabs(off)) +
           (off < 0 ? " slower" : " faster") + " than the median of the others, " + rate_text(median) + " FPS";
}

}  // namespace

// The checks are independent, so one cause can give two warnings: six runs with five complete are
// both too few and partly incomplete. Warnings come in the order of the checks.
std::vector<std::string> soundness_warnings(const Json& record) {
    const Field top{record, "/"};
    const std::vector<Run> runs = runs_of(top);
    int complete = 0;
    for (const Run& run : runs) complete += run.complete;
    std::vector<std::string> warnings;
    if (complete < fewest_sound_runs)
        warnings.push_back("only " + std::to_string(complete) + " complete run" + (complete == 1 ? "" : "s") +
                           "; a sound measurement takes " + std::to_string(fewest_sound_runs) + " or more");
    const Field summary = member(top, "summary");
    const auto median = number_or_null(member(summary, "median"));
    const Field interval = member(summary, "interval");
    // A null median or interval skips the width check without a warning of its own.
    if (median && *median > 0 && !interval.value.is_null()) {
        const double low = number_of(member(interval, "low")), high = number_of(member(interval, "high"));
        // Either end alone is enough. With a median of 100, an interval from 96 to 104 passes,
        // while one from 94 to 101 is reported.
        if (low < *median * (1 - widest_interval_share) || high > *median * (1 + widest_interval_share))
            warnings.push_back("the median's interval, " + rate_text(low) + " to " + rate_text(high) +
                               " FPS, reaches past ±" + percent(widest_interval_share) + " of the median, " +
                               rate_text(*median) + " FPS");
    }
    // The count is the remainder of all runs, so nothing is added when every run was complete.
    if (const int incomplete = static_cast<int>(runs.size()) - complete; incomplete > 0)
        warnings.push_back(std::to_string(incomplete) + " of " + std::to_string(runs.size()) + " runs " +
                           (incomplete == 1 ? "was" : "were") + " not complete");
    if (const auto off = first_run_off(runs)) warnings.push_back(*off);
    return warnings;
}
