// What several runs say together: the median rate, the lowest and the
// highest, and an interval for the median that the runs themselves can
// back, or none and why.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A distribution-free interval for the median: two of the sorted rates,
// chosen so that the median lies between them with at least `confidence`
// whatever the rates' distribution (order statistics).
struct MedianInterval {
    double low = 0;
    double high = 0;
    double confidence = 0;  // what the chosen pair gives, at least 0.95
};

struct Summary {
    int runs = 0;
    int complete_runs = 0;
    // Over the complete runs where there are any: a marked run's rate is
    // not a measurement. Where none was complete, over all, and the result
    // carries the marks.
    bool over_complete_runs = true;
    double median = 0;
    double lowest = 0;
    double highest = 0;
    std::optional<MedianInterval> interval;
    std::string interval_note;  // why there is none
};

struct RunRate {
    double rate;
    bool complete;
};

// The summary of `runs`, in the order they ran; at least one.
Summary summarize(const std::vector<RunRate>& runs);

// The widest pair of order statistics, 1-based (k, n + 1 - k), whose
// coverage of the median of n samples is at least 95 %: the largest k with
// 1 - 2 P(Binomial(n, 1/2) <= k - 1) >= 0.95. 0 when n is too small for
// any (fewer than 6).
int median_interval_rank(int n);

// The coverage that pair gives.
double median_interval_coverage(int n, int k);

// The line under the median in the box, and the --print summary's tail:
// "3 runs, lowest 1234.5, highest 1300.0 FPS; 95 % interval of the median:
// none, ..." or "...: 1240.1 to 1290.9 FPS (96.9 %)".
std::string summary_line(const Summary& summary);
