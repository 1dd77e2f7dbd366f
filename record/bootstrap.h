// How far the ratio of two records' medians can be trusted: a bootstrap
// over their runs. Each resample draws every record's complete runs anew,
// independently and with replacement, and takes the ratio of the two
// medians; the interval holds the middle 95 % of those ratios (the
// percentile interval). The draws come from a fixed seed, so the same
// records give the same interval every time.
#pragma once

#include <optional>
#include <vector>

struct RatioInterval {
    double low, high;
};

constexpr int bootstrap_resamples = 10000;

// The fewest complete runs a record needs for its side of the bootstrap:
// one run drawn again and again is no spread at all.
constexpr std::size_t fewest_bootstrap_runs = 2;

// The interval of median(other) / median(first), from their rates; none
// where either has fewer than fewest_bootstrap_runs rates or a median of 0.
std::optional<RatioInterval> ratio_interval(const std::vector<double>& first, const std::vector<double>& other,
                                            int resamples = bootstrap_resamples);

// The median of `rates` (at least one).
double median_of(std::vector<double> rates);
