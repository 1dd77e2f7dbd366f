// boxbench report: records and folders of records in, one page out (and
// its table as CSV and Markdown), where each record stands among the
// others of its configuration and machine. docs/report.md describes the
// views, the limits and the exit status.
#pragma once

// A page holds this many records at most; past it the report refuses and
// says so (docs/report.md: past 10,000 records).
constexpr long long most_records = 10000;

// The command with its arguments, those after "report"; the exit status:
// 0 the page was written; 2 nothing was written: a usage error, no
// records, records of different workloads, too many, or (with --strict) a
// file that is not a record; 3 the page was made without the files that
// are not records, each named on standard error; 4 a file could not be
// written.
int report_records(int argc, char** argv);
