// The report as one HTML page (--html): the table of records with its
// filters, each record's runs, the rows picked set side by side, the
// summary per configuration, the machine x window system matrix and the
// histories. It loads nothing: its style and script are inline, the
// script allowed by its hash alone; every text from a record is escaped.
// The page reads without its script (the table is plain HTML); the script
// sorts, filters and opens rows from one block of data on the page.
#pragma once

#include <string>
#include <vector>

#include "entry.h"
#include "views.h"

// The page holds the runs' rates (the dots, the bootstrap of rows picked)
// of this many runs at most, some 2 MB; past that it leaves them out and
// says so, and the rest stays.
constexpr std::size_t most_runs_on_page = 100000;

// A page past this many bytes loads slowly: the runs are left out of one
// that would be larger with them, then the histories.
constexpr std::size_t most_page_bytes = 10000000;

// Past this many records the table is folded under its heading (a
// <details>), below the pictures and the summary.
constexpr std::size_t most_rows_unfolded = 100;

struct PageInputs {
    const std::vector<ReportedRecord>& records;  // sorted by file
    const std::vector<History>& histories;       // of the records (views.h)
    int workload_version;
    bool runs_left_out, histories_left_out;
};

std::string report_page(const PageInputs& inputs);
