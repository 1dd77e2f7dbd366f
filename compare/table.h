// The comparison's table: one row per record, in the order given, each
// cell as words, for the terminal (table_text) and the page (page.h) alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/bootstrap.h"
#include "record/record_file.h"

struct Row {
    std::string record;    // the file, as named
    std::string ran_on;    // "X11 on Xvfb, Openbox"
    std::string median;    // "27502.8", as the program's result gives it
    std::string interval;  // "23137.4 to 60024.0", or "none: why"
    std::string runs;      // "3 of 3" complete of all
    std::string ratio;     // "1.234 (1.100 to 1.350)", "1.000" for the first
    // The numbers behind the ratio, for the page's chart.
    std::optional<double> ratio_value;
    std::optional<RatioInterval> ratio_interval;
    // Rates at a double's ends: no ratio, or no interval, could be computed
    // however many runs there are.
    bool past_range = false;
};

std::vector<Row> table_rows(const std::vector<ComparedRecord>& records);

// The column headings, in the rows' order.
const std::vector<std::string>& table_headings();

// The table as text, columns aligned, a line break after each row.
std::string table_text(const std::vector<Row>& rows);
