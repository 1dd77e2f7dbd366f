// Records (see records.h).
#include "tests/support/records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace std::chrono_literals;

std::string record_problems(const std::string& path) {
    Process check({BOXBENCH_SOURCE_DIR "/tests/support/validate-record", path}, "");
    if (!check.wait(60s)) return "validate-record did not end within 60 s";
    if (check.exit_code() == 0) return "";
    const std::string errors = check.errors();
    return errors.empty() ? "validate-record failed with exit status " + std::to_string(check.exit_code()) : errors;
}

nlohmann::json read_record(const std::string& path) { return nlohmann::json::parse(read_file(path), nullptr, false); }

void set_run_rate(nlohmann::json& run, const nlohmann::json& rate) {
    run["rate"] = rate;
    run.erase("elapsed_ns");
}

namespace {

// As the result line writes a rate: narrowed to a 32-bit float.
std::string one_decimal(double rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(static_cast<float>(rate)));
    return text;
}

// The median of the complete runs' rates from their nanoseconds, and its
// interval: the k-th lowest to the k-th highest, k the largest for which
// 1 - 2 P(Binomial(n, 1/2) <= k - 1) is 95 % or more, from 6 runs on.
std::string summarize_from_ns(const nlohmann::json& record, RealRecord& made) {
    std::vector<double> rates;
    for (const nlohmann::json& run : record["runs"]) {
        if (!run["complete"].get<bool>()) continue;
        if (!run["elapsed_ns"].is_number_integer()) return "a run without its nanoseconds: " + run.dump();
        rates.push_back(50000 * 1e9 / run["elapsed_ns"].get<double>());
    }
    if (rates.empty()) return "no complete run";
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    made.median_rate = n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
    made.median = one_decimal(made.median_rate);
    double below = 0, term = std::pow(0.5, static_cast<double>(n));
    std::size_t k = 0;
    for (std::size_t i = 0; 2 * (i + 1) <= n && 1 - 2 * (below + term) >= 0.95; ++i) {
        below += term;
        term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
        k = i + 1;
    }
    if (n >= 6 && k > 0) made.interval = one_decimal(rates[k - 1]) + " to " + one_decimal(rates[n - k]);
    return "";
}

}  // namespace

std::string record_real_runs(const Environment& environment, RealRecord& made) {
    Process run({built_binary("boxbench"), "--print", "--runs", std::to_string(made.runs), "--json", made.path},
                environment);
    if (!run.wait(300s)) return "the runs did not end within 300 s";
    if (run.exit_code() != 0) return "the runs ended with " + std::to_string(run.exit_code()) + ": " + run.errors();
    std::smatch median;
    const std::string printed = run.output();
    if (!std::regex_search(printed, median, std::regex("\nmedian: avg-FPS =  ([0-9]+\\.[0-9]) FPS;")))
        return "no median line in: " + printed;
    made.printed_median = median[1];
    std::smatch interval;
    if (std::regex_search(printed, interval, std::regex("interval of the median: ([0-9.]+ to [0-9.]+) FPS\n")))
        made.printed_interval = interval[1];
    if (std::string problems = record_problems(made.path); !problems.empty()) return problems;
    return summarize_from_ns(read_record(made.path), made);
}
