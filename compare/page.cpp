// The page (see page.h). The chart draws on one axis from 0, so that the
// records' rates compare by length: each record a row with its runs as
// dots (hollow: not complete), its median as a bar and the median's 95 %
// interval as a band behind them.
#include "page.h"
#include "processor_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "record/text.h"
#include "stalls.h"

namespace {

constexpr double chart_width = 900, label_width = 280, right_margin = 40, top_margin = 16, row_height = 48,
                 axis_height = 40;

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string tick_label(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The axis' end and its step: a round number of 1, 2 or 5 times a power of
// ten, some five steps to the largest rate.
struct Axis {
    double end, step;
};

Axis axis_for(double largest) {
    if (!(largest > 0)) return {1, 0.2};
    const double rough = largest / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    return {std::ceil(largest / step) * step, step};
}

double largest_rate(const std::vector<ComparedRecord>& records) {
    double largest = 0;
    for (const ComparedRecord& r : records) {
        for (const RecordRun& run : r.runs)
            if (run.rate) largest = std::max(largest, *run.rate);
        if (r.median) largest = std::max(largest, *r.median);
        if (r.interval) largest = std::max(largest, r.interval->high);
    }
    return largest;
}

std::string chart(const std::vector<ComparedRecord>& records) {
    const Axis axis = axis_for(largest_rate(records));
    const double plot = chart_width - label_width - right_margin;
    const auto at = [&](double rate) { return label_width + plot * std::min(rate, axis.end) / axis.end; };
    const auto x = [&](double rate) { return number(at(rate)); };
    const double height = top_margin + row_height * static_cast<double>(records.size()) + axis_height;
    const double bottom = top_margin + row_height * static_cast<double>(records.size());

    std::string svg = "<svg viewBox=\"0 0 " + number(chart_width) + " " + number(height) + "\" width=\"" +
                      number(chart_width) + "\" height=\"" + number(height) +
                      "\" role=\"img\" aria-label=\"each record's runs, median and interval\">\n";
    const int steps = static_cast<int>(std::lround(axis.end / axis.step));
    for (int k = 0; k <= steps; ++k) {
        const double tick = k * axis.step;
        svg += "<line class=\"grid\" x1=\"" + x(tick) + "\" x2=\"" + x(tick) + "\" y1=\"" + number(top_margin) +
               "\" y2=\"" + number(bottom + 6) + "\"/>";
        svg += "<text class=\"tick\" x=\"" + x(tick) + "\" y=\"" + number(bottom + 22) + "\">" + tick_label(tick) +
               "</text>\n";
    }
    svg += "<text class=\"tick\" x=\"" + number(label_width + plot / 2) + "\" y=\"" + number(bottom + 38) +
           "\">frames per second</text>\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ComparedRecord& r = records[i];
        const double y = top_margin + row_height * (static_cast<double>(i) + 0.5);
        svg += "<g>\n<text class=\"name\" x=\"" + number(label_width - 12) + "\" y=\"" + number(y - 3) + "\">" +
               html_escaped(printable(r.file, 40)) + "</text>";
        svg += "<text class=\"ran-on\" x=\"" + number(label_width - 12) + "\" y=\"" + number(y + 13) + "\">" +
               html_escaped(r.ran_on) + "</text>\n";
        if (r.interval)
            svg += "<rect class=\"interval\" x=\"" + x(r.interval->low) + "\" y=\"" + number(y - 7) + "\" width=\"" +
                   number(std::max(1.0, at(r.interval->high) - at(r.interval->low))) +
                   "\" height=\"14\"><title>95 % interval of the median: " +
                   html_escaped(rate_text(r.interval->low)) + " to " +
                   html_escaped(rate_text(r.interval->high)) + "</title></rect>\n";
        if (r.median)
            svg += "<line class=\"median\" x1=\"" + x(*r.median) + "\" x2=\"" + x(*r.median) + "\" y1=\"" +
                   number(y - 14) + "\" y2=\"" + number(y + 14) + "\"><title>median " +
                   rate_text(*r.median) + "</title></line>\n";
        for (const RecordRun& run : r.runs)
            if (run.rate)
                svg += "<circle class=\"" + std::string(run.complete ? "run" : "run marked") + "\" cx=\"" +
                       x(*run.rate) + "\" cy=\"" + number(y) + "\" r=\"4\"><title>" +
                       rate_text(*run.rate) + (run.complete ? "" : ", not complete") +
                       "</title></circle>";
        svg += "\n</g>\n";
    }
    return svg + "</svg>\n";
}

std::string table(const std::vector<Row>& rows) {
    std::string html = "<table>\n<tr>";
    for (const std::string& heading : table_headings()) html += "<th>" + html_escaped(heading) + "</th>";
    html += "</tr>\n";
    for (const Row& row : rows) {
        html += "<tr>";
        for (const std::string* cell : {&row.record, &row.ran_on, &row.median, &row.interval, &row.runs, &row.ratio})
            html += "<td>" + html_escaped(*cell) + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

const char* const style =
    "body{font-family:system-ui,sans-serif;margin:2em;color:#222;background:#fff}"
    "table{border-collapse:collapse;margin:1em 0}"
    "th,td{padding:.3em .8em;border-bottom:1px solid #ccc;text-align:left;vertical-align:top;white-space:nowrap}"
    "td:nth-child(3),td:nth-child(5),td:nth-child(6){text-align:right;font-variant-numeric:tabular-nums}"
    "svg{max-width:100%;height:auto;font-size:13px}"
    ".grid{stroke:#ddd}.tick{fill:#555;text-anchor:middle}"
    ".name{text-anchor:end;fill:#222}.ran-on{text-anchor:end;fill:#777;font-size:11px}"
    ".interval{fill:#b8d4ee}.median{stroke:#14467a;stroke-width:3}"
    ".run{fill:#e07b00;fill-opacity:.8}.run.marked{fill:none;stroke:#c00;stroke-width:1.5}"
    ".legend{color:#555;font-size:90%}";

}  // namespace

std::string page_html(const std::vector<ComparedRecord>& records, const std::vector<Row>& rows,
                      const std::vector<std::string>& differing) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<title>boxbench: " +
        std::to_string(records.size()) + " records compared</title>\n<style>" + style +
        "</style>\n</head>\n<body>\n<h1>boxbench: " + std::to_string(records.size()) + " records compared</h1>\n";
    html += chart(records);
    html +=
        "<p class=\"legend\">Dots: each run's rate (hollow: a run that was not complete, whose rate is not a "
        "measurement). Bar: the median. Band: the median's 95 % interval, where the record has one.</p>\n";
    html += table(rows);
    html +=
        "<p class=\"legend\">Ratio to the first: the record's median over the first record's, with a 95 % "
        "interval from " +
        std::to_string(bootstrap_resamples) + " bootstrap resamples of both records' complete runs.</p>\n";
    std::string warnings;
    for (const ComparedRecord& r : records)
        for (const std::string& warning : r.warnings)
            warnings += "<li>" + html_escaped(printable(r.file, 60) + ": " + warning) + "</li>\n";
    if (!warnings.empty())
        html += "<h2>Not sound measurements</h2>\n<ul class=\"warnings\">\n" + warnings + "</ul>\n";
    html += "<h2>Conditions that differ</h2>\n";
    if (differing.empty()) {
        html += "<p>None: the records ran under the same conditions.</p>\n";
    } else {
        html += "<ul>\n";
        for (const std::string& line : differing) html += "<li>" + html_escaped(line) + "</li>\n";
        html += "</ul>\n";
    }
    html += spent_html(records);
    const std::vector<std::string> stalls = longest_stalls(records);
    if (!stalls.empty()) {
        html += "<h2>Longest stalls (--trace)</h2>\n<ul>\n";
        for (std::size_t i = 0; i < records.size(); ++i)
            html += "<li>" + html_escaped(printable(records[i].file, 60) + ": " + stalls[i]) + "</li>\n";
        html += "</ul>\n";
    }
    return html + "</body>\n</html>\n";
}
