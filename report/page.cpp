// The page (see page.h). The table, the summary, the matrix and the
// histories are written here as HTML, so that the page reads without its
// script; the script (page.js, inlined at build time with its hash in the
// content policy) renders from the data block: a JSON array a record,
// strings shared through one list.
#include "page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/shared/format.h"
#include "record/text.h"
#include "report/page_script.h"
#include "pictures.h"
#include "processor_time.h"
#include "table.h"
#include "views.h"

namespace {

// A number in the data block: ten digits.
std::string data_number(double value) {
    char text[64];
    // Ten significant digits, trailing zeros dropped: 862068.96551724 is written as 862068.9655,
    // and 2.50 as 2.5. The longest such text, with sign, point and exponent, is far shorter than
    // the buffer.
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A run's rate in the data block, every digit of it: the page's bootstrap
// of rows picked then draws from the very numbers compare draws from, and
// an interval that falls on a rounding's edge rounds as compare's does.
std::string run_rate(double value) {
    char text[64];
    // Seventeen significant digits are enough for any double to be read back as the same double;
    // 0.1 comes out as 0.10000000000000001, longer but exact.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// "1 machine", "3 machines".
std::string counted(std::size_t n, const std::string& thing) {
    // Only exactly one drops the "s", so zero reads "0 records".
    return with_thousands(n) + " " + thing + (n == 1 ? "" : "s");
}

// The strings of the data block, each once, by their first use.
struct Strings {
    // The map owns the texts and the list points at its keys. Map nodes don't move when others are
    // added, so the pointers hold as long as this object does; a copy's list would still point
    // into the original, which is why it is passed by reference.
    std::map<std::string, std::size_t> index;
    std::vector<const std::string*> list;
    std::size_t of(const std::string& text) {
        // The list's size before the push is the place a new text will take. For a text already
        // known, emplace changes nothing and gives back the entry with its first index, so "a",
        // "b", "a" yields 0, 1, 0 and a list of two.
        const auto [at, added] = index.emplace(text, list.size());
        if (added) list.push_back(&at->first);
        return at->second;
    }
};

// A string as JSON, fit to stand inside a <script> element: < > & as
// \u escapes, so no "</script" or "<!--" can appear.
std::string json_string(const std::string& text) {
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw and one odd record would cost the whole page. The -1 keeps
    // the text on one line.
    const std::string json = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    for (const char c : json) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

// Writes the indices as a JSON array without spaces: 4, 0, 7 gives [4,0,7], and an empty vector
// gives [], so the place in the record is kept either way.
template <typename T>
std::string index_list(const std::vector<T>& indices) {
    std::string text = "[";
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(indices[i]);
    }
    return text + "]";
}

// A record: [median, complete runs, runs, time, configuration, machine,
// [keys], [conditions], [rates] or 0, [[run, stop], ...], warnings,
// interval low, interval high, share of the machine's ceiling],
// strings as indices into the list; page.js names the places.
std::string record_data(const ReportedRecord& r, Strings& strings, bool with_runs) {
    const ComparedRecord& c = r.compared;
    // The places are read by position, so a value that is missing is written as null and never
    // skipped. The time is written out in the record itself, while configuration and machine,
    // which many records share, are indices.
    std::string text = "[" + (c.median ? data_number(*c.median) : "null") + "," + std::to_string(c.complete_runs) +
                       "," + std::to_string(c.runs.size()) + "," + json_string(r.time_utc) + "," +
                       std::to_string(strings.of(r.configuration)) + "," + std::to_string(strings.of(r.machine));
    std::vector<std::size_t> keys, conditions;
    for (const std::string& key : r.keys) keys.push_back(strings.of(key));
    // Only the values are listed here, in the order of the record's conditions; their labels are
    // written once for the page, by data_block, and matched by position.
    for (const Condition& condition : c.conditions) conditions.push_back(strings.of(condition.value));
    text += "," + index_list(keys) + "," + index_list(conditions) + ",";
    // The number 0 says that the rates were left out of the page, which differs from [], a record
    // that has no runs.
    if (with_runs) {
        text += "[";
        // A run without a rate still takes its place as null, so that a rate's position is its
        // run's number, the same number the stops below are given by.
        for (std::size_t i = 0; i < c.runs.size(); ++i)
            text += (i ? "," : "") + (c.runs[i].rate ? run_rate(*c.runs[i].rate) : "null");
        text += "]";
    } else {
        text += "0";
    }
    text += ",[";
    bool first = true;
    // Most useful when few runs stopped: only those with a text are listed, each with its run's
    // index. Stops of "", "x", "", "y" give two pairs, for runs 1 and 3. The flag places the
    // commas, as i cannot tell whether a pair was written before.
    for (std::size_t i = 0; i < r.stops.size(); ++i)
        if (!r.stops[i].empty()) {
            text += (first ? "[" : ",[") + std::to_string(i) + "," + std::to_string(strings.of(r.stops[i])) + "]";
            first = false;
        }
    text += "]," + std::to_string(r.warnings.size()) + ",";
    // Both ends are written as null where there is no interval, so the share that follows keeps
    // its place.
    text += c.interval ? data_number(c.interval->low) + "," + data_number(c.interval->high) : "null,null";
    return text + "," + (r.share_of_ceiling ? data_number(*r.share_of_ceiling) : "null") + "]";
}

std::string data_block(const PageInputs& in, Strings& strings) {
    // The records are rendered first although they stand last in the block: record_data fills the
    // shared strings as it goes, and the list written ahead of them must already hold every index
    // they use.
    std::string records;
    for (std::size_t i = 0; i < in.records.size(); ++i)
    {
        if (i) records += ",\n";
        records += record_data(in.records[i], strings, !in.runs_left_out);
    }
    std::string text = "{\"labels\":[";
    // The labels are taken from the first record alone, so there must be at least one record, and
    // the others' condition values are read under these labels by position.
    const std::vector<Condition>& labels = in.records.front().compared.conditions;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) text += ',';
        text += json_string(labels[i].label);
    }
    text += "],\n\"strings\":[";
    for (std::size_t i = 0; i < strings.list.size(); ++i) {
        if (i) text += ',';
        text += json_string(*strings.list[i]);
    }
    return text + "],\n\"records\":[\n" + records + "]}";
}

std::string escaped(const std::string& text) { return html_escaped(text); }

// The script's hash as the content policy gives it: base64 of the digest.
std::string script_hash() {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    const std::string hex = page_script_sha256_hex;
    // The digest comes as hexadecimal text but the policy wants base64 of the raw bytes, so each
    // two digits are first turned back into one byte: "4d" becomes 77. An SHA-256 digest of 64
    // digits makes 32 bytes.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned group = 0;
        // Three bytes are packed into 24 bits, zeros standing in for those past the end. The cast
        // to unsigned char matters: a byte of 0x80 or more in a signed char would extend its sign
        // over the bytes packed before it.
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // A group of n bytes gives n + 1 digits and is padded to four with "=". One byte "M"
        // (0x4D) gives sixes of bits 19 and 16, hence "TQ=="; the digest's 32 bytes leave a last
        // group of two, so the hash ends in one "=".
        for (std::size_t k = 0; k < 4; ++k) text += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::string records_table(const std::vector<ReportedRecord>& records) {
    // The headings the script sorts by: data-sort names the order.
    static const char* const sorts[] = {"file", "median", "interval", "runs", "configuration", "machine", "time",
                                        "warnings", "share"};
    // The class "loading" goes with the style rule that holds back the rows past the hundredth.
    // The first column, "pick", has no data-sort and is empty in every row as written here.
    std::string html = "<table id=\"records\" class=\"loading\">\n<thead><tr><th><span class=\"hidden-label\">pick</span></th>";
    const std::vector<std::string>& headings = report_headings();
    for (std::size_t i = 0; i < headings.size(); ++i)
        html += "<th data-sort=\"" + std::string(sorts[i]) + "\">" + escaped(headings[i]) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ReportRow row = report_row(records[i]);
        // data-i is the record's index in the same order as the data block's records, so a row can
        // be traced to its data after the rows have been sorted.
        html += "<tr data-i=\"" + std::to_string(i) + "\"><td></td>";
        for (const std::string* cell :
             {&row.record, &row.median, &row.interval, &row.runs, &row.configuration, &row.machine, &row.measured})
            html += "<td>" + escaped(*cell) + "</td>";
        // The warnings' cell stands apart from the loop above because its class depends on whether
        // there are any; an empty cell gets no warning colour.
        html += row.warnings.empty() ? "<td></td>" : "<td class=\"warn\">" + escaped(row.warnings) + "</td>";
        html += "<td>" + row.share + "</td>";
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// The filters' choices, each key's values in sorted order; the script
// shows the form.
std::string filters(const std::vector<ReportedRecord>& records, Strings& strings) {
    std::string html = "<form id=\"filters\" hidden>\n";
    for (int k = 0; k < key_count; ++k) {
        // The set both removes repeats and gives the sorted order, so a value shared by a thousand
        // records is one choice.
        std::set<std::string> values;
        for (const ReportedRecord& r : records) values.insert(r.keys[k]);
        html += "<label>" + escaped(key_names[k]) + " <select data-key=\"" + std::to_string(k) +
                "\"><option value=\"\">any</option>";
        // A choice's value is the string's index, the number that the records' key lists hold;
        // only the label shown is the text itself. The empty value of "any" can't be mistaken for
        // an index.
        for (const std::string& value : values)
            html += "<option value=\"" + std::to_string(strings.of(value)) + "\">" + escaped(value) + "</option>";
        html += "</select></label>\n";
    }
    html +=
        "<label>measured from <input type=\"date\" id=\"from\"></label> <label>to <input type=\"date\" "
        "id=\"to\"></label>\n<label><input type=\"checkbox\" id=\"complete-only\"> complete runs only</label>\n"
        "</form>\n";
    return html;
}

std::string summary_table(const std::vector<ReportedRecord>& records) {
    const std::vector<ConfigurationSummary> summaries = configuration_summaries(records);
    std::string html =
        "<table id=\"summary\">\n<thead><tr><th>configuration</th><th>median of the records' medians, FPS</th>"
        "<th>lowest to highest median</th><th>records</th></tr></thead>\n<tbody>\n";
    for (const ConfigurationSummary& s : summaries) {
        // The words below and in matrix_table say "3" outright, as does the legend, so they have
        // to be changed together with fewest_in_group.
        const bool few = s.records < fewest_in_group;
        html += std::string(few ? "<tr class=\"few\">" : "<tr>") + "<td>" + escaped(s.configuration) + "</td><td>" +
                rate_text(s.median) + "</td><td>" + rate_text(s.lowest) + " to " + rate_text(s.highest) +
                "</td><td>" + std::to_string(s.records) + (few ? " (fewer than 3)" : "") + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// The matrix's column of reference, for the heat map and the table; the
// script shows it.
std::string matrix_base_choice(const Matrix& m) {
    std::string html = "<p><label id=\"matrix-base-label\" hidden>ratio to <select id=\"matrix-base\">";
    // A choice's value is the column's position in the matrix. The first is chosen to begin with,
    // in agreement with the ratios matrix_table writes, which are to column 0.
    for (std::size_t c = 0; c < m.columns.size(); ++c)
        html += "<option value=\"" + std::to_string(c) + "\">" + escaped(m.columns[c]) + "</option>";
    return html + "</select></label></p>\n";
}

std::string matrix_table(const Matrix& m) {
    std::string html = "<table id=\"matrix\">\n<thead><tr><th>machine</th>";
    for (const std::string& column : m.columns) html += "<th>" + escaped(column) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (std::size_t r = 0; r < m.machines.size(); ++r) {
        html += "<tr><th>" + escaped(m.machines[r]) + "</th>";
        // The ratios written here are to the machine's own first column, so machines are compared
        // within themselves and not with each other. A machine may have no records there, and then
        // base is empty.
        const std::optional<double>& base = m.cells[r][0];
        for (std::size_t c = 0; c < m.columns.size(); ++c) {
            const std::optional<double>& cell = m.cells[r][c];
            if (!cell) {
                html += "<td>-</td>";
                continue;
            }
            // data-v carries the median in ten digits beside the rounded text, so a ratio to
            // another column can be worked out from it. With 150 here and a base of 100 the ratio
            // is 1.5; a base that is missing or zero gives "-" in place of a division.
            html += "<td data-v=\"" + data_number(*cell) + "\">" + rate_text(*cell) + " <span class=\"ratio\">(" +
                    (base && *base > 0 ? ratio_text(*cell / *base) : std::string("-")) + ")</span>" +
                    (m.counts[r][c] < fewest_in_group ? " <span class=\"few\">" + std::to_string(m.counts[r][c]) +
                                                            " of 3</span>"
                                                      : "") +
                    "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// One table for every history, each opened by a row that names its
// configuration and machine: a table of its own each would cost a page of
// thousands of machines a megabyte in headings alone.
std::string history_html(const std::vector<ReportedRecord>& records, const std::vector<History>& all) {
    if (all.empty()) return "<p>No machine has two records of one configuration.</p>\n";
    std::string html =
        "<table id=\"histories\">\n<thead><tr><th>measured (UTC)</th><th>commit</th><th>version</th>"
        "<th>median FPS</th><th>ratio to the one before (95 %)</th><th>record</th></tr></thead>\n";
    for (const History& h : all) {
        html += "<tbody>\n<tr class=\"group\"><th colspan=\"6\">" + escaped(h.configuration) + " on " +
                escaped(h.machine);
        // The note is written only where records were dropped from the front of the history, so a
        // reader knows that the first row shown is not the first measured.
        if (h.earlier)
            html += " <span class=\"legend\">(the latest " + std::to_string(h.steps.size()) + " records; " +
                    std::to_string(h.earlier) + " earlier ones not shown)</span>";
        html += "</th></tr>\n";
        for (const HistoryStep& step : h.steps) {
            // The step holds an index, so the histories must have been made from this very vector
            // in this order; sorting the records in between would put other records' rows here.
            const ReportedRecord& r = records[step.record];
            // A step whose before is its own record has nothing to be compared with, and its cell
            // stays empty. Other steps show the ratio and its interval; lacking both, the cell
            // reads "none (no interval)".
            std::string ratio = step.record == step.before ? "" : step.ratio ? ratio_text(*step.ratio) : "none";
            if (step.interval)
                ratio += " (" + ratio_text(step.interval->low) + " to " + ratio_text(step.interval->high) + ")";
            else if (step.record != step.before)
                ratio += " (no interval)";
            // The sign of flagged decides: above zero faster, below zero slower, zero no mark. The
            // row gets a class for its colour and a word in the ratio's cell, so the mark can be
            // read without the colour.
            const char* flag = step.flagged > 0 ? " class=\"faster\"" : step.flagged < 0 ? " class=\"slower\"" : "";
            const char* words = step.flagged > 0 ? " faster" : step.flagged < 0 ? " slower" : "";
            html += "<tr" + std::string(flag) + "><td>" + escaped(r.time_utc) + "</td><td>" + escaped(r.commit) +
                    "</td><td>" + escaped(r.keys[version]) + "</td><td>" +
                    (r.compared.median ? rate_text(*r.compared.median) : "none") + "</td><td>" + ratio +
                    (*words ? "<strong>" + std::string(words) + "</strong>" : "") + "</td><td>" +
                    escaped(r.compared.file) + "</td></tr>\n";
        }
        html += "</tbody>\n";
    }
    return html + "</table>\n";
}

// One literal, joined by the compiler from the pieces. Several rules count columns: #records
// td:nth-child(3) is the median, as the pick cell comes first, and #histories td:nth-child(4) is
// the median there. A column added or moved in those tables moves these numbers too.
const char* const style =
    "body{font-family:system-ui,sans-serif;margin:2em;color:#222;background:#fff}"
    // Off screen, the views after the table are not laid out again each
    // time the table changes: with thousands of rows that is most of a sort.
    "#records-view~section{content-visibility:auto;contain-intrinsic-size:auto 2000px}"
    // Where scripts run, the page's script shows 100 rows at a time: until
    // it has taken the table over, the others are not laid out (a page of
    // 10,000 rows loads in a third of the time). Without scripts every row
    // shows.
    "@media (scripting:enabled){#records.loading tbody tr:nth-child(n+101){display:none}}"
    "table{border-collapse:collapse;margin:1em 0}"
    "th,td{padding:.25em .6em;border-bottom:1px solid #ccc;text-align:left;vertical-align:top}"
    "#records td:nth-child(3),#summary td:nth-child(2),#summary td:nth-child(4),#matrix td,#histories td:nth-child(4)"
    "{text-align:right;font-variant-numeric:tabular-nums}"
    "#records tbody tr[data-i]{cursor:pointer}#records tbody tr[data-i]:hover{background:#f4f8fc}"
    "th[data-sort] button{font:inherit;font-weight:bold;border:0;background:none;padding:0;cursor:pointer}"
    "tr.few td,span.few{color:#a05a00}.warn{color:#a00}.legend{color:#555;font-size:90%}"
    "tr.group th{padding-top:1.2em;text-align:left}.spark{vertical-align:middle}"
    ".spark polyline{fill:none;stroke:#14467a;stroke-width:1.5}.spark .faster{fill:#2a2}.spark .slower{fill:#c00}"
    "tr.faster td{background:#e6f4e6}tr.slower td{background:#fbe6e6}"
    "tr.runs td{background:#fafafa}.run{fill:#e07b00}.run.marked{fill:none;stroke:#c00;stroke-width:1.5}"
    ".median{stroke:#14467a;stroke-width:3}.interval{fill:#b8d4ee}.grid{stroke:#ddd}.tick{fill:#555;font-size:11px}"
    "#filters label{margin-right:1em;white-space:nowrap}#picked{border:1px solid #9ab;padding:.5em 1em;margin:1em 0}"
    ".hidden-label{position:absolute;left:-9999px}"
    // The pictures.
    "figure{margin:1em 0}figcaption{font-weight:bold;margin-bottom:.3em}.scroll{overflow-x:auto}"
    "svg text{font-family:sans-serif}svg .label{font-size:12px;fill:#222}svg .value{font-size:11px;fill:#222}"
    "svg .mark{font-size:11px;fill:#c00}.dots .bar{stroke:#6a9fd4;stroke-width:6;stroke-linecap:round}"
    ".dots .dot{fill:#14467a}.dots .dot.unsound{fill:#fff;stroke:#c00;stroke-width:2}"
    "#heat-map .ratio{font-size:13px;font-weight:bold}#heat-map .small{font-size:10px;fill:#333}"
    "#heat-map .empty{fill:#f6f6f6}.history .band{fill:#b8d4ee}.history .line{fill:none;stroke:#14467a;"
    "stroke-width:1.5}.progress .line{fill:none;stroke:#14467a;stroke-width:1.2}.progress .stall{fill:#c00}"
    ".history .step{fill:#14467a}.history .faster{fill:#2a2}.history .slower{fill:#c00}"
    "ul.steps li.faster{color:#174}ul.steps li.slower{color:#a00}"
    "details#records-fold>summary{cursor:pointer;font-weight:bold;margin:1em 0}";

// The traced runs' progress, only where a record was traced: a page of
// plain records stays as it was.
std::string progress_section(const std::vector<ReportedRecord>& records) {
    // The pictures are made first, since their being empty is the sign that nothing was traced;
    // heading and legend are then dropped with them.
    const std::string pictures = progress_pictures(records);
    if (pictures.empty()) return "";
    return "<h2>Progress of traced runs</h2>\n<p class=\"legend\">Each traced run (--trace) of a record: the frames "
           "drawn (up) over the milliseconds of its timed span (across), read every 64 frames. A steady run is a "
           "straight line; a stall is a flat step, the longest of each run a red dot.</p>\n" +
           pictures;
}

}  // namespace

std::string report_page(const PageInputs& in) {
    const std::vector<ReportedRecord>& records = in.records;
    std::set<std::string> configurations, machines;
    // There must be at least one record, as front() of an empty vector is undefined. The times are
    // compared as text, which puts them in order of time as long as all are written in one form
    // with the largest unit first.
    std::string earliest = records.front().time_utc, latest = earliest;
    for (const ReportedRecord& r : records) {
        configurations.insert(r.configuration);
        machines.insert(r.machine);
        earliest = std::min(earliest, r.time_utc);
        latest = std::max(latest, r.time_utc);
    }
    const std::string count = with_thousands(records.size());
    // The filters' values are indices into the data block's strings, which
    // hold every key already.
    Strings strings;
    // The block is put on the page near its end but made here. Once it is made its list of strings
    // is fixed: a string first met later would get an index that the list on the page does not
    // have.
    const std::string data = data_block(in, strings);
    // The policy refuses everything and then allows inline style and the one script whose hash
    // matches. The data block is not run as a script, so it needs no hash of its own.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'sha256-" +
        script_hash() + "'\">\n<title>boxbench report: " + count + " records</title>\n<style>" +
        style + "</style>\n</head>\n<body>\n<h1>boxbench report: " + count + " records</h1>\n";
    html += "<p>Workload version " + std::to_string(in.workload_version) + ": " + counted(records.size(), "record") +
            " of " + counted(configurations.size(), "configuration") + " on " + counted(machines.size(), "machine") +
            ", measured from " + escaped(earliest) + " to " + escaped(latest) + ".</p>\n";
    html +=
        "<p><a href=\"#pictures\">Pictures</a> · <a href=\"#by-configuration\">By configuration</a> · "
        "<a href=\"#records-view\">Records</a> · <a href=\"#spent-view\">Who spent the time</a> · "
        "<a href=\"#matrix-view\">Machines and window systems</a> · "
        "<a href=\"#history\">History</a></p>\n";
    // One matrix serves the choice of column, the heat map and the table further down, so a
    // column's index means the same in all three.
    const Matrix matrix = machine_matrix(records);
    html += "<section id=\"pictures\">\n<h2>Each configuration on each machine</h2>\n"
            "<p class=\"legend\">Each configuration's latest record on each machine: its median (the dot) and the "
            "95 % interval of the median (the bar), the fastest first, on one axis from 0 FPS. ▲ marks a record "
            "whose runs were not all complete, or that is no sound measurement (its warnings in the table), or "
            "that has no interval; a hollow dot, one with warnings.</p>\n" +
            configuration_pictures(records) +
            "<h2>Machines and window systems, as ratios</h2>\n<p class=\"legend\">Each machine's window systems: the "
            "median of its records' medians, as a ratio to the column chosen here (at first the first), blue "
            "where faster, orange where slower; under it the median and its 95 % interval (of one record), or the "
            "range of the records' medians.</p>\n" +
            matrix_base_choice(matrix) + matrix_heat_map(records, matrix) +
            "<h2>Histories</h2>\n<p class=\"legend\">Each machine's records of one configuration in the order "
            "measured: the medians (the line), each record's 95 % interval (the band), and the steps whose "
            "ratio's interval lies wholly above or below 1 (green faster, red slower), listed under the "
            "chart.</p>\n" +
            (in.histories_left_out ? std::string("<p class=\"legend\">Left out of this page, as the histories' "
                                                 "tables are.</p>\n")
                                   : history_pictures(records, in.histories)) +
            progress_section(records) + "</section>\n";
    html += "<section id=\"by-configuration\">\n<h2>By configuration</h2>\n" + summary_table(records) +
            "<p class=\"legend\">Each configuration's records: the median of their medians, the lowest and the "
            "highest of them. A group of fewer than 3 records is marked: too few to place a number "
            "among.</p>\n</section>\n";
    html += "<section id=\"records-view\">\n<h2>Records</h2>\n";
    // Past a hundred records the table is folded under its heading: the
    // summary above says what most readers look for.
    const bool folded = records.size() > most_rows_unfolded;
    if (folded)
        html += "<details id=\"records-fold\"><summary>The " + count +
                " records, a row each (a click opens them)</summary>\n";
    // The flag doesn't tell which of the two limits was met, so the text names both. The size is
    // given in whole megabytes: 10,000,000 / 1,000,000 is 10.
    if (in.runs_left_out)
        html += "<p class=\"warn\" id=\"runs-left-out\">The runs are left out of this page (no dots, and no "
                "interval for rows picked): the records hold more than " +
                with_thousands(most_runs_on_page) + " runs, or the page would be larger than " +
                std::to_string(most_page_bytes / 1000000) + " MB with them.</p>\n";
    // This comes after data_block and adds to the page only indices that are in its list.
    html += filters(records, strings);
    html += "<p id=\"count\" aria-live=\"polite\"></p>\n<div id=\"picked\" hidden></div>\n";
    html += records_table(records);
    html += "<p><button type=\"button\" id=\"more\" hidden>show more</button></p>\n";
    html +=
        "<p class=\"legend\">One row per record. The median and its 95 % interval are the record's own (order "
        "statistics of its complete runs); complete runs are those that drew every frame. A click on a row shows "
        "its runs; picking two rows or more sets them side by side as boxbench compare does. The share is the "
        "median over its machine's ceiling: the same boxes filled into memory on that machine.</p>\n" +
        std::string(folded ? "</details>\n" : "") + "</section>\n";
    html += "<section id=\"spent-view\">\n<h2>Who spent the time</h2>\n" + spent_table(records, most_rows_unfolded) +
            "<p class=\"legend\">Per frame, the median over a record's complete runs: the time its timed span "
            "lasted, the processor time boxbench itself (the client) and the process at the other end of its "
            "connection (the server: the X server, Xwayland, the compositor) spent over it, each with its share of "
            "the span. The busier side set the pace where it was busy for half the span or more; unknown where "
            "one side's time is (a server on another machine, the browser, Windows).</p>\n</section>\n";
    html += "<section id=\"matrix-view\">\n<h2>Machines and window systems</h2>\n" + matrix_table(matrix) +
            "<p class=\"legend\">The median of the records' medians of each machine on each window system, and in "
            "brackets its ratio to the column chosen above the heat map (at first the first) on the same "
            "machine.</p>\n</section>\n";
    // The section and its heading stay even where the histories are left out, so the link at the
    // top still leads somewhere, and the number left out is told.
    html += "<section id=\"history\">\n<h2>History</h2>\n" +
            (in.histories_left_out ? "<p class=\"warn\" id=\"histories-left-out\">The " +
                                         with_thousands(in.histories.size()) +
                                         " histories are left out: the page would be larger than " +
                                         std::to_string(most_page_bytes / 1000000) +
                                         " MB with them. A report on fewer machines shows them.</p>\n"
                                   : history_html(records, in.histories)) +
            "<p class=\"legend\">Each machine's records of one configuration in the order they were measured. The "
            "ratio is a record's median over the one before it, its interval from " +
            with_thousands(bootstrap_resamples) +
            " bootstrap resamples of both records' complete runs (as boxbench compare takes it); a step whose "
            "interval lies wholly above or below 1 is marked faster or slower.</p>\n</section>\n";
    // The type makes the browser keep this as text and not run it. It stands ahead of the script,
    // which as an inline script runs as soon as it is parsed and so finds the table and the data
    // already there.
    html += "<script type=\"application/json\" id=\"report-data\">" + data + "</script>\n";
    // The hash in the policy covers every byte between these tags. Nothing may be added around
    // page_script, not even a line break, or the browser refuses to run it.
    html += "<script>" + std::string(page_script) + "</script>\n</body>\n</html>\n";
    return html;
}
