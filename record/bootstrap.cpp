// The bootstrap of a ratio of medians (see bootstrap.h).
#include "bootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// Any fixed number does; this one is the workload's seed.
constexpr std::uint64_t seed = 250;

// A resample of `rates` drawn with replacement, its median. mt19937_64's
// output is the same on every standard library (its distributions are not,
// so the index is taken from the raw output; the bias of the remainder is
// below 1e-17 for 100 runs).
double resampled_median(const std::vector<double>& rates, std::mt19937_64& engine) {
    std::vector<double> draw(rates.size());
    for (double& rate : draw) rate = rates[engine() % rates.size()];
    return median_of(std::move(draw));
}

// The p-quantile of sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double p) {
    const double at = p * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

double median_of(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    // Halved before the sum, which would pass a double's range for rates
    // near its top; halving is exact, so ordinary rates give the same.
    return n % 2 ? rates[n / 2] : rates[n / 2 - 1] / 2 + rates[n / 2] / 2;
}

std::optional<RatioInterval> ratio_interval(const std::vector<double>& first, const std::vector<double>& other,
                                            int resamples) {
    if (first.size() < fewest_bootstrap_runs || other.size() < fewest_bootstrap_runs || resamples < 1)
        return std::nullopt;
    if (*std::min_element(first.begin(), first.end()) <= 0) return std::nullopt;
    std::mt19937_64 engine(seed);
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(resamples));
    for (int i = 0; i < resamples; ++i) {
        const double base = resampled_median(first, engine);
        ratios.push_back(resampled_median(other, engine) / base);
    }
    std::sort(ratios.begin(), ratios.end());
    const RatioInterval interval{quantile(ratios, 0.025), quantile(ratios, 0.975)};
    // A draw whose ratio passed a double's range has no interval to give.
    if (!std::isfinite(interval.low) || !std::isfinite(interval.high)) return std::nullopt;
    return interval;
}
