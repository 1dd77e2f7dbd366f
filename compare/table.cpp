// The table (see table.h).
#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/shared/format.h"
#include "record/text.h"

namespace {

std::string interval_text(const ComparedRecord& r) {
    if (r.interval) return rate_text(r.interval->low) + " to " + rate_text(r.interval->high);
    return "none: " + printable(r.interval_note, 60);
}

// The ratio of `r` to `first` and its interval, in words.
void ratio_cells(const ComparedRecord& first, const ComparedRecord& r, Row& row) {
    if (!first.median || !r.median || *first.median <= 0) {
        row.ratio = "none: no median to divide";
        return;
    }
    const double ratio = *r.median / *first.median;
    // Rates near a double's ends: the ratio is past what a number holds.
    if (!std::isfinite(ratio) || ratio <= 0) {
        row.ratio = "none: the ratio is past what a number holds";
        row.past_range = true;
        return;
    }
    row.ratio_value = ratio;
    row.ratio_interval = ratio_interval(complete_rates(first), complete_rates(r));
    row.ratio = ratio_text(*row.ratio_value);
    const bool enough = complete_rates(first).size() >= fewest_bootstrap_runs &&
                        complete_rates(r).size() >= fewest_bootstrap_runs;
    row.past_range = !row.ratio_interval && enough;
    if (row.ratio_interval)
        row.ratio += " (" + ratio_text(row.ratio_interval->low) + " to " + ratio_text(row.ratio_interval->high) + ")";
    else if (row.past_range)
        row.ratio += " (no interval: a resampled ratio is past what a number holds)";
    else
        row.ratio += " (no interval: it takes " + std::to_string(fewest_bootstrap_runs) + " complete runs in each)";
}

}  // namespace

const std::vector<std::string>& table_headings() {
    static const std::vector<std::string> headings = {
        "record", "ran on", "median FPS", "95 % interval of the median", "complete runs", "ratio to the first (95 %)"};
    return headings;
}

std::vector<Row> table_rows(const std::vector<ComparedRecord>& records) {
    std::vector<Row> rows;
    for (const ComparedRecord& r : records) {
        Row row;
        row.record = printable(r.file, 60);
        row.ran_on = r.ran_on;
        row.median = r.median ? rate_text(*r.median) : "none";
        row.interval = interval_text(r);
        row.runs = std::to_string(r.complete_runs) + " of " + std::to_string(r.runs.size());
        if (rows.empty() && r.median && *r.median > 0) {
            row.ratio = "1.000";
            row.ratio_value = 1.0;
        } else if (rows.empty()) {
            row.ratio = "none: no median to divide by";
        } else {
            ratio_cells(records.front(), r, row);
        }
        rows.push_back(row);
    }
    return rows;
}

std::string table_text(const std::vector<Row>& rows) {
    std::vector<std::vector<std::string>> lines = {table_headings()};
    for (const Row& row : rows)
        lines.push_back({row.record, row.ran_on, row.median, row.interval, row.runs, row.ratio});
    std::vector<std::size_t> widths(lines[0].size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], characters(line[c]));
    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t c = 0; c < line.size(); ++c) {
            // The median, a number, stands right-aligned under its heading.
            const std::string pad(widths[c] - characters(line[c]), ' ');
            out += c == 2 ? pad + line[c] : line[c] + (c + 1 < line.size() ? pad : "");
            if (c + 1 < line.size()) out += "   ";
        }
        text += out + "\n";
    }
    return text;
}
