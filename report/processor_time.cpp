// Who spent each record's time (see processor_time.h).
#include "processor_time.h"

#include <optional>

#include "record/spent.h"
#include "record/text.h"

// Builds a row for each record that spent_per_frame() has an answer for, skips the others, and
// chooses the form by the number of rows: a line of text for none, the plain table for few, and
// the same table inside a closed details element for many.
std::string spent_table(const std::vector<ReportedRecord>& records, std::size_t most_rows_unfolded) {
    std::string rows;
    std::size_t count = 0;
    for (const ReportedRecord& r : records) {
        const std::optional<SpentPerFrame> spent = spent_per_frame(r.compared);
        if (!spent) continue;
        ++count;
        rows += "<tr><td>" + html_escaped(r.compared.file) + "</td><td>" + html_escaped(r.configuration) +
                "</td><td>" + microseconds_text(spent->elapsed_us) + "</td><td>" +
                side_text(spent->client_us, spent->elapsed_us) + "</td><td>" +
                side_text(spent->server_us, spent->elapsed_us) + "</td><td>" + pace_setter(*spent) + "</td></tr>\n";
    }
    // Tested on the count of rows, not of records, so records that were all skipped also end here.
    if (count == 0) return "<p id=\"spent-none\">No record here has its spans' nanoseconds (records before them).</p>\n";
    const std::string table =
        "<table id=\"spent\">\n<thead><tr><th>record</th><th>configuration</th><th>elapsed a frame</th>"
        "<th>client a frame</th><th>server a frame</th><th>who set the pace</th></tr></thead>\n<tbody>\n" +
        rows + "</tbody>\n</table>\n";
    // Exactly `most_rows_unfolded` rows still stand open; one more folds them.
    if (count <= most_rows_unfolded) return table;
    return "<details id=\"spent-fold\"><summary>" + std::to_string(count) +
           " records, a row each (a click opens them)</summary>\n" + table + "</details>\n";
}
