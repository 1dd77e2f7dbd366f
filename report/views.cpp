// The views worked out from the records (see views.h). Groups are keyed
// by the words of the configuration and the machine, in sorted order.
#include "views.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <tuple>

namespace {

struct Spread {
    double median, lowest, highest;
};

Spread spread_of(std::vector<double> medians) {
    const auto [low, high] = std::minmax_element(medians.begin(), medians.end());
    const double lowest = *low, highest = *high;
    return {median_of(std::move(medians)), lowest, highest};
}

}  // namespace

std::optional<double> measured_median(const ComparedRecord& record) {
    return record.complete_runs > 0 ? record.median : std::nullopt;
}

std::vector<ConfigurationSummary> configuration_summaries(const std::vector<ReportedRecord>& records) {
    std::map<std::string, std::vector<double>> medians;
    for (const ReportedRecord& r : records)
        if (const auto median = measured_median(r.compared)) medians[r.configuration].push_back(*median);
    std::vector<ConfigurationSummary> summaries;
    for (auto& [configuration, of] : medians) {
        const Spread s = spread_of(of);
        summaries.push_back({configuration, of.size(), s.median, s.lowest, s.highest});
    }
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ConfigurationSummary& a, const ConfigurationSummary& b) { return a.median > b.median; });
    return summaries;
}

Matrix machine_matrix(const std::vector<ReportedRecord>& records) {
    std::map<std::string, std::map<std::string, std::vector<double>>> medians;
    std::map<std::string, bool> columns;
    for (const ReportedRecord& r : records) {
        const auto median = measured_median(r.compared);
        if (!median || r.floor) continue;
        medians[r.machine][r.column].push_back(*median);
        columns[r.column] = true;
    }
    Matrix m;
    for (const auto& [column, _] : columns) m.columns.push_back(column);
    for (auto& [machine, by_column] : medians) {
        m.machines.push_back(machine);
        m.cells.emplace_back();
        m.counts.emplace_back();
        for (const std::string& column : m.columns) {
            const auto found = by_column.find(column);
            const bool any = found != by_column.end();
            m.cells.back().push_back(any ? std::optional<double>(spread_of(found->second).median) : std::nullopt);
            m.counts.back().push_back(any ? found->second.size() : 0);
        }
    }
    return m;
}

namespace {

void bootstrap_step(const std::vector<ReportedRecord>& records, HistoryStep& step) {
    if (step.before == step.record) return;
    const ComparedRecord& before = records[step.before].compared;
    const ComparedRecord& now = records[step.record].compared;
    const auto was = measured_median(before), is = measured_median(now);
    if (was && is && *was > 0) step.ratio = *is / *was;
    step.interval = ratio_interval(complete_rates(before), complete_rates(now));
    if (step.interval) step.flagged = step.interval->low > 1 ? 1 : step.interval->high < 1 ? -1 : 0;
}

// Each step's bootstrap takes some 3 ms: thousands of them are shared out
// among a few threads. Each step's draws are its own (a fixed seed per
// bootstrap), so the result does not depend on which thread took it.
void bootstrap_steps(const std::vector<ReportedRecord>& records, std::vector<History>& all) {
    std::vector<HistoryStep*> steps;
    for (History& h : all)
        for (HistoryStep& step : h.steps) steps.push_back(&step);
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < steps.size();) bootstrap_step(records, *steps[i]);
    };
    const unsigned helpers = steps.size() < 64 ? 0 : std::min(3u, std::thread::hardware_concurrency());
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
}

}  // namespace

std::vector<History> histories(const std::vector<ReportedRecord>& records) {
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < records.size(); ++i) groups[{records[i].machine, records[i].configuration}].push_back(i);
    std::vector<History> all;
    for (auto& [key, members] : groups) {
        if (members.size() < 2) continue;
        // In time, then by commit and file where two ran in the same second.
        std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(records[a].time_utc, records[a].commit, records[a].compared.file) <
                   std::tie(records[b].time_utc, records[b].commit, records[b].compared.file);
        });
        History h{key.first, key.second, 0, {}};
        const std::size_t first = members.size() > most_history_steps ? members.size() - most_history_steps : 0;
        h.earlier = first;
        for (std::size_t k = first; k < members.size(); ++k)
            h.steps.push_back({members[k], k > 0 ? members[k - 1] : members[k], std::nullopt, std::nullopt, 0});
        all.push_back(std::move(h));
    }
    bootstrap_steps(records, all);
    return all;
}
