// boxbench report --pts-result: records as a Phoronix Test Suite result
// file (composite.xml), in the shape a run of the test profile
// (packaging/pts/) gives, so that PTS merges them with its own results
// (merge-results) and shows them in its viewer. docs/fleet.md says how.
#pragma once

#include <string>
#include <vector>

#include "entry.h"

// The profile the records are given as, local/boxbench-VERSION: its
// version, and the words of its one option.
constexpr const char* pts_profile_version = "1.1.0";

// The result file of `records` (one workload, see report.cpp): one Result
// for each number of runs per trial, one entry in it for each
// configuration and machine, one sample a record (its median, as the
// profile's template reads it); a record with a run that is not complete
// is left out, as PTS drops the trial that exits with status 3. "" when no
// record is left; `left_out` counts those.
std::string pts_result_file(const std::vector<ReportedRecord>& records, std::size_t& left_out);

// Writes `text` as DIR/composite.xml, making DIR when it is not there; a
// composite.xml that boxbench report did not write is not replaced. False,
// with `error` saying why, when nothing was written.
bool write_pts_result(const std::string& dir, const std::string& text, std::string& error);
