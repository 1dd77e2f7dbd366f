// The report's views that stand on the page as they are, worked out here
// from the records: the summary per configuration, the machine x window
// system matrix, and the history of each machine and configuration.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/bootstrap.h"
#include "entry.h"

// Fewer records than this in a group are marked: too few to place a
// number among, as OpenBenchmarking counts.
constexpr std::size_t fewest_in_group = 3;

// A record's median where it is a measurement: over its complete runs.
// A record without one (every run stopped) still stands in the table, with
// its mark, but counts in no summary, matrix or history step: its median
// is of rates that are not measurements.
std::optional<double> measured_median(const ComparedRecord& record);

struct ConfigurationSummary {
    std::string configuration;
    std::size_t records = 0;  // with a measured median
    double median = 0, lowest = 0, highest = 0;  // of the records' medians
};

// One per configuration of records with a measured median, fastest first.
std::vector<ConfigurationSummary> configuration_summaries(const std::vector<ReportedRecord>& records);

struct Matrix {
    std::vector<std::string> machines, columns;  // sorted
    // cells[m][c]: the median of the records' medians, none where no record.
    std::vector<std::vector<std::optional<double>>> cells;
    std::vector<std::vector<std::size_t>> counts;
};

Matrix machine_matrix(const std::vector<ReportedRecord>& records);

// A history keeps its latest steps: past this many records of one machine
// and configuration the earlier ones are counted, not shown.
constexpr std::size_t most_history_steps = 20;

struct HistoryStep {
    std::size_t record, before;  // indices into the records; the same for the first
    // The ratio to the step before and its bootstrap interval (compare's).
    std::optional<double> ratio;
    std::optional<RatioInterval> interval;
    // +1 faster, -1 slower where the interval excludes 1, else 0.
    int flagged = 0;
};

struct History {
    std::string machine, configuration;
    std::size_t earlier = 0;  // records before the steps shown
    std::vector<HistoryStep> steps;  // oldest first
};

// One per machine and configuration with two records or more.
std::vector<History> histories(const std::vector<ReportedRecord>& records);
