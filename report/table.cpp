// The table's cells and its exports (see table.h). A record's strings
// may hold anything a system said about itself: each format's own
// characters are escaped, so a cell stays one cell.
#include "table.h"

#include <cstdio>

#include "platform/shared/format.h"
#include "record/text.h"

namespace {

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? between : "") + parts[i];
    return text;
}

// A CSV field: quoted where it holds a comma, a quote or a line break, its
// quotes doubled. A text that a spreadsheet would take for a formula (=,
// +, - or @ first) gets a ' before it, as OWASP advises for CSV files.
std::string csv_field(const std::string& text, bool is_text) {
    std::string field = text;
    if (is_text && !field.empty() && std::string("=+-@\t\r").find(field[0]) != std::string::npos &&
        field != "-")
        field = "'" + field;
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A Markdown table cell: the characters that would end the cell or start
// markup (GitHub's table rules, CommonMark's inline ones) behind a
// backslash, as the one escape both define; and GitHub's bare links
// ("http://", "www.") broken the same way, so a record's text links
// nowhere. (An e-mail address is linked whatever is escaped in it: a
// mailto link is the one a record's text can make.)
std::string markdown_cell(const std::string& text) {
    std::string cell;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool link = (c == ':' && i + 1 < text.size() && text[i + 1] == '/') ||
                          (c == '.' && i >= 3 && text.compare(i - 3, 3, "www") == 0);
        if (link || std::string("\\|`*_[]<>#!~&").find(c) != std::string::npos) cell += '\\';
        cell += c == '\n' || c == '\r' ? ' ' : c;
    }
    return cell;
}

}  // namespace

std::string share_text(const std::optional<double>& share) {
    if (!share) return "unknown";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *share);
    return text;
}

const std::vector<std::string>& report_headings() {
    static const std::vector<std::string> headings = {
        "record",  "median FPS", "95 % interval of the median", "complete runs", "configuration",
        "machine", "measured (UTC)", "warnings", "share of its machine's ceiling"};
    return headings;
}

ReportRow report_row(const ReportedRecord& r) {
    const ComparedRecord& c = r.compared;
    ReportRow row;
    row.record = c.file;
    row.median = c.median ? rate_text(*c.median) : "none";
    row.interval = c.interval ? rate_text(c.interval->low) + " to " + rate_text(c.interval->high)
                              : "none: " + printable(c.interval_note, 60);
    row.runs = std::to_string(c.complete_runs) + " of " + std::to_string(c.runs.size());
    row.configuration = r.configuration;
    row.machine = r.machine;
    row.measured = r.time_utc;
    row.warnings = joined(r.warnings, "; ");
    row.share = share_text(r.share_of_ceiling);
    return row;
}

std::string table_csv(const std::vector<ReportedRecord>& records) {
    std::string csv =
        "record,median FPS,interval low,interval high,complete runs,runs,configuration,machine,commit,"
        "measured (UTC),warnings,share of ceiling\r\n";
    for (const ReportedRecord& r : records) {
        const ComparedRecord& c = r.compared;
        const std::vector<std::pair<std::string, bool>> fields = {
            {c.file, true},
            {c.median ? rate_text(*c.median) : "", false},
            {c.interval ? rate_text(c.interval->low) : "", false},
            {c.interval ? rate_text(c.interval->high) : "", false},
            {std::to_string(c.complete_runs), false},
            {std::to_string(c.runs.size()), false},
            {r.configuration, true},
            {r.machine, true},
            {r.commit, true},
            {r.time_utc, true},
            {joined(r.warnings, "; "), true},
            {r.share_of_ceiling ? share_text(r.share_of_ceiling) : "", false}};
        for (std::size_t i = 0; i < fields.size(); ++i)
{
            if (i) csv += ',';
            csv += csv_field(fields[i].first, fields[i].second);
        }
        csv += "\r\n";
    }
    return csv;
}

std::string table_markdown(const std::vector<ReportedRecord>& records) {
    const std::vector<std::string>& headings = report_headings();
    std::string md = "|";
    for (const std::string& h : headings) md.append(" ").append(markdown_cell(h)).append(" |");
    md += "\n|";
    for (std::size_t i = 0; i < headings.size(); ++i) md += i == 1 ? "---:|" : "---|";
    md += "\n";
    for (const ReportedRecord& r : records) {
        const ReportRow row = report_row(r);
        md += "|";
        for (const std::string* cell : {&row.record, &row.median, &row.interval, &row.runs, &row.configuration,
                                        &row.machine, &row.measured, &row.warnings, &row.share})
            md.append(" ").append(markdown_cell(*cell)).append(" |");
        md += "\n";
    }
    return md;
}
