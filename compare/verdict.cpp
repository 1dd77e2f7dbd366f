// The verdict (see verdict.h). Every record after the first is judged
// against the first; one that fails decides, whatever the others are.
#include "verdict.h"

#include <cmath>

Verdict verdict(const std::vector<Row>& rows, double below, const std::string& threshold) {
    std::string failed, unjudged, past_range;
    int failures = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // An interval that could not be computed judges nothing.
        if (!row.ratio_value || !row.ratio_interval || !std::isfinite(row.ratio_interval->low) ||
            !std::isfinite(row.ratio_interval->high)) {
            std::string& list = row.past_range ? past_range : unjudged;
            list += (list.empty() ? "" : ", ") + row.record;
            continue;
        }
        if (row.ratio_interval->high >= below) continue;
        failed += (failed.empty() ? "" : "; ") + row.record + ", ratio " + ratio_text(*row.ratio_value) + " (" +
                  ratio_text(row.ratio_interval->low) + " to " + ratio_text(row.ratio_interval->high) + ")";
        ++failures;
    }
    const std::string head = "fail-below " + threshold + ": ";
    if (!failed.empty()) {
        std::string line = head + "failed: " + failed + (failures == 1 ? ", lies" : ", lie") +
                           " wholly below it";
        const std::string none = unjudged + (unjudged.empty() || past_range.empty() ? "" : ", ") + past_range;
        if (!none.empty()) line += "; no interval to judge " + none + " by";
        return {verdict_failed, line};
    }
    std::string none;
    if (!unjudged.empty())
        none = "no ratio interval to judge " + unjudged + " by (it takes " + std::to_string(fewest_bootstrap_runs) +
               " complete runs in each, and a median)";
    if (!past_range.empty())
        none += (none.empty() ? "" : "; ") + std::string("no ratio interval to judge ") + past_range +
                " by (its ratio to the first is past what a number holds)";
    if (!none.empty()) return {verdict_none, head + "no verdict: " + none};
    return {verdict_passed, head + "passed: no ratio interval to " + rows.front().record + " lies wholly below it"};
}
