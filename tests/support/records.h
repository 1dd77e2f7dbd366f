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
};

// Makes `made` in `environment`, valid by the schema; "" or why it could not.
std::string record_real_runs(const Environment& environment, RealRecord& made);
