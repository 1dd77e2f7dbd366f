// The comparison as one HTML page (--html): the chart of each record's
// runs, its median and the median's interval, the table, and the
// conditions that differ. Self-contained: inline CSS and SVG, and a
// content policy that lets the page load nothing, run nothing. Every text
// from a record is escaped.
#pragma once

#include <string>
#include <vector>

#include "record/record_file.h"
#include "table.h"

std::string page_html(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows,
                      const std::vector<std::string>& differing);
