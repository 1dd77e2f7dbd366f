// The comparison's table for other programs: Markdown for a pull
// request's comment or a wiki, CSV for a spreadsheet or a script. Every
// text from a record or a command line is made safe for its format.
#pragma once

#include <string>
#include <vector>

#include "record/record_file.h"
#include "table.h"

// The table as the terminal shows it, then the conditions that differ and
// the warnings, each a list, and where records have them, who spent each
// one's time and its longest stall, a list each.
std::string markdown_export(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows,
                            const std::vector<std::string>& differing);

// One line of headings, then one line per record, the numbers apart:
// record, ran on, median, the interval's ends, complete runs, runs, the
// ratio and its interval's ends, the warnings, who spent the time a frame
// and the longest stall (the terminal's words); a cell left empty where
// there is none.
std::string csv_export(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows);

// `text` as a Markdown table cell shows it literally: the characters that
// mark up text, open HTML or end a cell escaped with a backslash, a line
// break as <br>.
std::string markdown_escaped(const std::string& text);

// `text` as one CSV field (RFC 4180): quoted, its quotes doubled, and a
// quote mark before a leading = + - @ or control character, so that a
// spreadsheet takes it as text, not as a formula.
std::string csv_field(const std::string& text);
