// The report's table in words, one row per record, the same cells on the
// page, in its Markdown and (its numbers apart) in its CSV.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compare/table.h"
#include "entry.h"

struct ReportRow {
    std::string record, median, interval, runs, configuration, machine, measured, warnings, share;
};

const std::vector<std::string>& report_headings();
// A median over its machine's ceiling, "0.128" (machines.h); "unknown".
std::string share_text(const std::optional<double>& share);
ReportRow report_row(const ReportedRecord& r);

// The table as CSV (RFC 4180, numbers apart: the interval's ends, runs
// and complete runs each a column) and as a Markdown table.
std::string table_csv(const std::vector<ReportedRecord>& records);
std::string table_markdown(const std::vector<ReportedRecord>& records);
