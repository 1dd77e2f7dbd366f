// The comparison's lines on who spent each record's time: per frame, the
// span's elapsed time, the program's and the server's processor time, and
// which side set the pace (record/spent.h).
#pragma once

#include <string>
#include <vector>

#include "record/record_file.h"

// After a blank line, a heading and one line per record, each after its
// file: empty where no record has its nanoseconds.
std::string spent_lines(const std::vector<ComparedRecord>& records);

// The same on the page: a heading and a list, escaped; empty as above.
std::string spent_html(const std::vector<ComparedRecord>& records);

// Each record's line in words, one a record in their order, for the
// exports; none at all where no record has its nanoseconds.
std::vector<std::string> spent_texts(const std::vector<ComparedRecord>& records);
