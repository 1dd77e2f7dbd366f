// The runs' summary (see summary.h).
#include "summary.h"

#include <algorithm>
#include <cmath>

#include "platform/shared/format.h"

// Turns the runs' rates into a median, extremes and a rank-based interval for the median, then
// into one line of text. summarize gets a rank from median_interval_rank, which tries
// median_interval_coverage on each candidate, and calls the latter again for the confidence it
// stores. summary_line relies on summarize having set interval_note wherever the interval is
// empty.
double median_interval_coverage(int n, int k) {
    // P(Binomial(n, 1/2) <= k - 1), summed from the first term upward.
    double term = std::ldexp(1.0, -n);  // C(n, 0) / 2^n
    double below = 0;
    for (int i = 0; i < k; ++i) {
        below += term;
        // Steps from C(n, i) / 2^n to C(n, i + 1) / 2^n without computing factorials.
        term = term * (n - i) / (i + 1);
    }
    return 1.0 - 2.0 * below;
}

int median_interval_rank(int n) {
    int best = 0;
    // Coverage falls as k grows, so the last k to pass is the largest: n = 9 gives 0.961 at k = 2
    // but 0.820 at k = 3, hence 2.
    for (int k = 1; 2 * k <= n; ++k)
        if (median_interval_coverage(n, k) >= 0.95) best = k;
    return best;
}

Summary summarize(const std::vector<RunRate>& runs) {
    Summary s;
    s.runs = static_cast<int>(runs.size());
    std::vector<double> rates;
    for (const RunRate& run : runs)
        if (run.complete) rates.push_back(run.rate);
    s.complete_runs = static_cast<int>(rates.size());
    s.over_complete_runs = !rates.empty();
    if (rates.empty())
        for (const RunRate& run : runs) rates.push_back(run.rate);
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    // Needs the sorted, non-empty rates; an even count averages the middle two.
    s.median = n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
    s.lowest = rates.front();
    s.highest = rates.back();
    const int k = s.over_complete_runs ? median_interval_rank(static_cast<int>(n)) : 0;
    if (k > 0) {
        // k is 1-based: n = 9, k = 2 picks rates[1] and rates[7], second from either end.
        s.interval = MedianInterval{rates[k - 1], rates[n - k], median_interval_coverage(static_cast<int>(n), k)};
    } else if (!s.over_complete_runs) {
        s.interval_note = "no run was complete";
    } else {
        s.interval_note = "it takes 6 complete runs or more";
    }
    return s;
}

std::string summary_line(const Summary& s) {
    std::string line = std::to_string(s.runs) + (s.runs == 1 ? " run" : " runs");
    if (s.complete_runs < s.runs) line += " (" + std::to_string(s.complete_runs) + " complete)";
    line += ", lowest " + format_number(static_cast<float>(s.lowest), 1) + ", highest " +
            format_number(static_cast<float>(s.highest), 1) + " FPS; 95 % interval of the median: ";
    if (!s.interval) return line + "none, " + s.interval_note;
    return line + format_number(static_cast<float>(s.interval->low), 1) + " to " +
           format_number(static_cast<float>(s.interval->high), 1) + " FPS";
}
