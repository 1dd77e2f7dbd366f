// The longest stall of each record's traced runs (--trace), under the
// table: where the time went when a rate is lower than it should be.
#pragma once

#include <string>
#include <vector>

#include "record/record_file.h"

// Each record's longest stall in words, one a record in their order:
// "312.4 ms at frame 961, run 2 of 3", or "not traced"; none at all where
// no record has a traced run, so a comparison of plain records stays as
// it was.
std::vector<std::string> longest_stalls(const std::vector<ComparedRecord>& records);

// For the terminal: "longest stall (--trace):" and a line a record,
// "  FILE  312.4 ms at frame 961, run 2 of 3"; empty without a traced run.
std::string stall_lines(const std::vector<ComparedRecord>& records);
