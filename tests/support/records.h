// The records a test makes with --json: read, and checked against the
// record's schema (docs/record.schema.json) by tests/support/validate-record.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"

// What the schema finds wrong with the file at `path`, one line per
// problem; empty when it is a valid record.
std::string record_problems(const std::string& path);

// The file's JSON; a discarded value when it is not JSON.
nlohmann::json read_record(const std::string& path);

// A record of real runs, as a test makes it: `runs` runs of boxbench
// --print --json `path`.
struct RealRecord {
    std::string path;
    int runs = 3;
    // As the run's --print gave them: "27502.8", "23137.4 to 60024.0" (empty
    // where the run gave no interval).
    std::string printed_median, printed_interval;
    // The same as the readers of records give them, from each run's
    // nanoseconds: the counted frames over them.
    std::string median, interval;
    double median_rate = 0;  // the median unrounded
};

// Sets a run's rate to `rate` (a number or not, for a test that makes one
// up) and drops its nanoseconds, which its readers would take the rate
// from: the run stands as one of a record from before them.
void set_run_rate(nlohmann::json& run, const nlohmann::json& rate);

// Makes `made` in `environment`, valid by the schema; "" or why it could not.
std::string record_real_runs(const Environment& environment, RealRecord& made);
