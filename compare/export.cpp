// The exports (see export.h).
#include "export.h"

#include <cstdio>
#include <cstring>

#include "platform/shared/format.h"
#include "processor_time.h"
#include "stalls.h"

namespace {

std::string markdown_row(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) {
        line += ' ';
        line += markdown_escaped(cell);
        line += " |";
    }
    return line + "\n";
}

std::string joined(const std::vector<std::string>& phrases) {
    std::string text;
    for (const std::string& phrase : phrases) text += (text.empty() ? "" : "; ") + phrase;
    return text;
}

}  // namespace

std::string markdown_escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br>";
        } else {
            if (std::strchr("\\`*_[]<>|~&", c)) out += '\\';
            out += c;
        }
    }
    return out;
}

std::string csv_field(const std::string& text) {
    std::string out = "\"";
    if (!text.empty() && (std::strchr("=+-@", text[0]) || static_cast<unsigned char>(text[0]) < 0x20)) out += '\'';
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string markdown_export(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows,
                            const std::vector<std::string>& differing) {
    std::string text = markdown_row(table_headings());
    // The numbers stand right-aligned, as on the terminal.
    text += "|---|---|---:|---|---:|---|\n";
    for (const Row& row : rows)
        text += markdown_row({row.record, row.ran_on, row.median, row.interval, row.runs, row.ratio});
    text += "\nConditions that differ:\n\n";
    if (differing.empty()) text += "- none: the same in every record\n";
    for (const std::string& line : differing) text += "- " + markdown_escaped(line) + "\n";
    bool warned = false;
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const std::string& warning : records[i].warnings) {
            if (!warned) text += "\nNot sound measurements:\n\n";
            warned = true;
            text += "- " + markdown_escaped(rows[i].record + ": " + warning) + "\n";
        }
    // Who spent the time and the longest stalls, as under the terminal's
    // table, where a record has them.
    const auto listed = [&](const char* heading, const std::vector<std::string>& texts) {
        if (texts.empty()) return;
        text += std::string("\n") + heading + ":\n\n";
        for (std::size_t i = 0; i < records.size(); ++i)
            text += "- " + markdown_escaped(rows[i].record + ": " + texts[i]) + "\n";
    };
    listed("Processor time a frame, the median of the runs", spent_texts(records));
    listed("Longest stall (--trace)", longest_stalls(records));
    return text;
}

std::string csv_export(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows) {
    std::string text =
        "record,ran on,median FPS,interval low,interval high,complete runs,runs,ratio,ratio low,ratio high,warnings,"
        "processor time a frame,longest stall\r\n";
    const std::vector<std::string> spent = spent_texts(records), stalls = longest_stalls(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ComparedRecord& r = records[i];
        const Row& row = rows[i];
        text += csv_field(row.record) + "," + csv_field(r.ran_on) + ",";
        text += (r.median ? rate_text(*r.median) : "") + ",";
        text += r.interval ? rate_text(r.interval->low) + "," + rate_text(r.interval->high) + "," : ",,";
        text += std::to_string(r.complete_runs) + "," + std::to_string(r.runs.size()) + ",";
        text += (row.ratio_value ? ratio_text(*row.ratio_value) : "") + ",";
        text += row.ratio_interval
                    ? ratio_text(row.ratio_interval->low) + "," + ratio_text(row.ratio_interval->high) + ","
                    : ",,";
        text += csv_field(joined(r.warnings)) + ",";
        text += (spent.empty() ? "" : csv_field(spent[i])) + ",";
        text += (stalls.empty() ? "" : csv_field(stalls[i])) + "\r\n";
    }
    return text;
}
