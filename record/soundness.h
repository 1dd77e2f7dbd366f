// Whether a record is a sound measurement, or what speaks against it:
// too few complete runs, a wide interval of the median, runs that were not
// complete, a first run far from the rest (a warm-up the others did not
// have). For compare's standard error and page, and the report's page. docs/compare.md gives the rule.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The fewest complete runs a sound record holds: fewer back no interval of
// the median (docs/results.md).
constexpr int fewest_sound_runs = 6;
// How far either end of the median's interval may lie from the median.
constexpr double widest_interval_share = 0.05;
// How far the first run's rate may lie from the median of the others.
constexpr double first_run_share = 0.10;

// One phrase per warning, without the record's name ("only 3 complete runs;
// a sound measurement takes 6 or more"); none for a sound record. Throws
// NotARecord (record/read.h) for a field of the wrong type.
std::vector<std::string> soundness_warnings(const nlohmann::json& record);
