// The report's table of who spent each record's time: per frame, the
// span's elapsed time, the program's and the server's processor time, and
// which side set the pace (record/spent.h), for the records that have
// their spans' nanoseconds.
#pragma once

#include <string>
#include <vector>

#include "entry.h"

// The table, folded under its heading past `most_rows_unfolded` rows; a
// line that says so where no record has them.
std::string spent_table(const std::vector<ReportedRecord>& records, std::size_t most_rows_unfolded);
