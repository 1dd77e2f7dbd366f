// The pictures (see pictures.h). Every text from a record is escaped as
// the tables escape it; coordinates are rounded to a tenth of a pixel, so
// the same records give the same bytes.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "record/text.h"
#include "workload/workload.h"

namespace {

// Turns the report's records into HTML strings that hold inline SVG: dots per machine, a heat map,
// a chart per history and a chart per traced record. The four public functions share no state.
// They pick and order what to draw, hold it to a fixed limit and append SVG text; the charts scale
// theirs to a round top from axis(), while the heat map colours by heat(). Long labels go through
// cut() before html_escaped(), so that no escape is cut in half. What passes a limit is counted
// and told by left_out_line().
std::string px(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10) / 10);
    return text;
}

// "1,234,567" of a rate, for axes and labels.
std::string whole_rate(double rate) {
    // A rate no machine measures (a record's 1.7e308) in few digits; past
    // a long long's range llround has no answer.
    if (!(rate < 1e15)) {
        // The condition is written with a "not" so that a NaN, which compares false with
        // everything, comes here too and never reaches llround.
        char text[32];
        std::snprintf(text, sizeof text, "%.3g", rate);
        return text;
    }
    const std::string digits = std::to_string(static_cast<long long>(std::llround(rate)));
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three, but not before the first: in 1234567, before the 2 (six left) and the 5 (three
        // left).
        if (i && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// A text cut to `longest` characters (of UTF-8, not inside one), "…" after.
std::string cut(const std::string& text, std::size_t longest) {
    // Lengths are bytes here. Past this line text[longest] exists, and the loop steps back while
    // that byte continues a character: "aé" is three bytes, and cut to 2 it gives "a…".
    if (text.size() <= longest) return text;
    std::size_t end = longest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// An axis's top and its step: 1, 2 or 5 times a power of ten, some five
// steps up to at least `highest`.
std::pair<double, double> axis(double highest) {
    // Zero, as when nothing was measured, or a NaN gets one step up to 1: log10 has no finite
    // answer for 0, and the callers divide by the top.
    if (!(highest > 0)) return {1, 1};
    // 1,234 gives a rough step of 246.8 and a power of 100. 100 and 200 fall short and 500 is the
    // first to reach it, so the step is 500 and the top 1,500.
    const double rough = highest / 5, power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (power * m >= rough) {
            step = power * m;
            break;
        }
    return {std::ceil(highest / step) * step, step};
}

// The values of an axis's ticks, 0 to `top`: counted, not summed up to
// the top, which near a double's end (a record's 1.7e308) no sum passes.
std::vector<double> ticks(double top, double step) {
    std::vector<double> values;
    // lround takes the nearest whole count, since a quotient of rounded doubles may fall a hair
    // short and lose the top tick. 1,500 by 500 counts 3 and gives 0, 500, 1,000 and 1,500.
    for (long k = 0, count = std::lround(top / step); k <= count; ++k) values.push_back(static_cast<double>(k) * step);
    return values;
}

// The ticks and grid of an axis from 0 to `top` across [left, right] at
// the top of a picture `height` high.
std::string x_axis(double top, double step, double left, double right, double height) {
    std::string svg;
    for (const double v : ticks(top, step)) {
        // Value 0 falls on `left` and `top` on `right`. The labels stand at y 12, above the grid
        // lines, which begin at 18.
        const double x = left + (right - left) * v / top;
        svg += "<line class=\"grid\" x1=\"" + px(x) + "\" x2=\"" + px(x) + "\" y1=\"18\" y2=\"" + px(height) + "\"/>";
        svg += "<text class=\"tick\" x=\"" + px(x) + "\" y=\"12\" text-anchor=\"middle\">" + whole_rate(v) + "</text>";
    }
    return svg;
}

// A strict order by time, then commit, then file, so that records of the same second still have
// one latest, whatever their order in the vector. Times compare as text, which follows time while
// they share one fixed-width form.
bool later(const ReportedRecord& a, const ReportedRecord& b) {
    return std::tie(a.time_utc, a.commit, a.compared.file) > std::tie(b.time_utc, b.commit, b.compared.file);
}

std::string interval_words(const ComparedRecord& c) {
    // The note comes back unescaped, so the caller escapes the whole sentence.
    return c.interval ? "95 % interval of the median " + rate_text(c.interval->low) + " to " +
                            rate_text(c.interval->high) + " FPS"
                      : "no interval (" + c.interval_note + ")";
}

// The machines with the most records first (then by name), at most
// most_pictured_machines, and how many are left out.
std::vector<std::string> pictured_machines(const std::map<std::string, std::size_t>& counts, std::size_t& left_out) {
    // The map hands the machines out by name and the stable sort compares counts alone, so
    // machines with equal counts stay in name order.
    std::vector<std::pair<std::size_t, std::string>> order;
    for (const auto& [machine, count] : counts) order.push_back({count, machine});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> machines;
    for (std::size_t i = 0; i < order.size() && i < most_pictured_machines; ++i) machines.push_back(order[i].second);
    left_out = order.size() - machines.size();
    return machines;
}

std::string left_out_line(std::size_t left_out, const char* things, const char* where) {
    // An empty line for nothing left out lets the callers append the result without a test.
    // `things` and `where` go into the page as they are, so they must be fixed words, not a
    // record's text.
    if (!left_out) return "";
    return "<p class=\"legend\">" + std::to_string(left_out) + " " + things + " more are not drawn here; " + where +
           " holds them.</p>\n";
}

}  // namespace

std::string configuration_pictures(const std::vector<ReportedRecord>& records) {
    // Each machine's configurations, each by its latest record with a
    // measured median.
    std::map<std::string, std::map<std::string, std::size_t>> latest;
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ReportedRecord& r = records[i];
        // Counted before the test for a median, so a machine's rank rests on all its records,
        // measured or not.
        ++counts[r.machine];
        if (!measured_median(r.compared)) continue;
        // emplace leaves an entry that is already there and returns its place; the index is then
        // replaced only by a strictly later record, so the input's order decides nothing but full
        // ties.
        const auto [at, added] = latest[r.machine].emplace(r.configuration, i);
        if (!added && later(r, records[at->second])) at->second = i;
    }
    std::size_t left_out = 0;
    std::string html = "<div id=\"configuration-pictures\">\n";
    for (const std::string& machine : pictured_machines(counts, left_out)) {
        const auto found = latest.find(machine);
        // A machine whose records all lack a measured median was counted above but has no entry in
        // `latest`, and gets no figure.
        if (found == latest.end()) continue;
        std::vector<std::size_t> shown;
        for (const auto& [configuration, i] : found->second) shown.push_back(i);
        // The map gave the configurations by name, and the stable sort keeps that order between
        // equal medians. The dereferences rely on measured_median() letting through just records
        // whose median is set.
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            return *records[a].compared.median > *records[b].compared.median;
        });
        double highest = 0;
        for (const std::size_t i : shown) {
            const ComparedRecord& c = records[i].compared;
            // The scale has to reach the upper ends of the bars, not just the dots, or a bar would
            // run out of the plot on the right.
            highest = std::max(highest, c.interval ? c.interval->high : *c.median);
        }
        const auto [top, step] = axis(highest);
        // Names end left of 380, the plot is 420 wide, and values and marks stand right of 800.
        // Three configurations make a picture 24 + 3 * 22 = 90 high, the first 24 being the
        // axis's.
        const double width = 1010, left = 380, right = 800, row = 22, height = 24 + row * shown.size();
        std::string svg = "<svg class=\"dots\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " +
                          px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"each configuration's latest "
                          "median and its 95 % interval on " + html_escaped(machine) + "\">" +
                          x_axis(top, step, left, right, height);
        // Copied in: clang 14, the fuzz harnesses' compiler, captures no
        // structured binding.
        const auto x = [&, top = top](double v) { return px(left + (right - left) * v / top); };
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const ReportedRecord& r = records[shown[k]];
            const ComparedRecord& c = r.compared;
            // The middle of the row: 35 for the first, 57 for the second. Texts are set 4 lower,
            // since SVG places a text by its baseline.
            const double y = 24 + row * k + row / 2;
            const bool incomplete = c.complete_runs < static_cast<int>(c.runs.size());
            const bool unsound = !r.warnings.empty();
            // A browser shows a group's title on hovering over its row; it holds the full
            // configuration name, which the label may cut.
            svg += "<g><title>" + html_escaped(r.configuration) + ": median " + rate_text(*c.median) + " FPS, " +
                   html_escaped(interval_words(c)) + "; " + std::to_string(c.complete_runs) + " of " +
                   std::to_string(c.runs.size()) + " runs complete; " + html_escaped(c.file) + "</title>";
            svg += "<text class=\"label\" x=\"" + px(left - 8) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" +
                   html_escaped(cut(r.configuration, 60)) + "</text>";
            if (c.interval)
                svg += "<line class=\"bar\" x1=\"" + x(c.interval->low) + "\" x2=\"" + x(c.interval->high) +
                       "\" y1=\"" + px(y) + "\" y2=\"" + px(y) + "\"/>";
            svg += "<circle class=\"" + std::string(unsound ? "dot unsound" : "dot") + "\" cx=\"" + x(*c.median) +
                   "\" cy=\"" + px(y) + "\" r=\"4.5\"/>";
            // The marks are joined as they come: a record with no warnings, a run short and
            // without an interval reads "incomplete, no interval". An empty mark draws no
            // triangle.
            std::string mark = incomplete ? "incomplete" : "";
            if (unsound) mark += mark.empty() ? "unsound" : ", unsound";
            if (!c.interval) mark += mark.empty() ? "no interval" : ", no interval";
            svg += "<text class=\"value\" x=\"" + px(right + 8) + "\" y=\"" + px(y + 4) + "\">" +
                   rate_text(*c.median) + "</text>";
            if (!mark.empty())
                svg += "<text class=\"mark\" x=\"" + px(right + 76) + "\" y=\"" + px(y + 4) + "\">▲ " + mark + "</text>";
            svg += "</g>";
        }
        html += "<figure><figcaption>" + html_escaped(machine) + "</figcaption>" + svg + "</svg></figure>\n";
    }
    html += left_out_line(left_out, "machines", "the table By configuration");
    return html + "</div>\n";
}

namespace {

// A cell's colour for its ratio to the column of reference: white at 1,
// blue towards 4 times as fast, orange towards a quarter, on a log scale.
std::string heat(double ratio) {
    // Two doublings either way give the full colour: log2(4) / 2 is 1 and log2(0.25) / 2 is -1. A
    // ratio of 0 has a logarithm of minus infinity, which the clamp makes -1.
    const double t = std::clamp(std::log2(ratio) / 2.0, -1.0, 1.0);
    const int to[3] = {t >= 0 ? 33 : 230, t >= 0 ? 102 : 120, t >= 0 ? 172 : 20};
    char text[16];
    // Moves from 255 towards the target by the size of t. A ratio of 2 gives t = 0.5, so 144, 179
    // and 214, "#90b3d6"; a ratio of 1 stays white.
    const auto mix = [&](int c) { return static_cast<int>(std::lround(255 + (c - 255) * std::fabs(t))); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", mix(to[0]), mix(to[1]), mix(to[2]));
    return text;
}

}  // namespace

std::string matrix_heat_map(const std::vector<ReportedRecord>& records, const Matrix& m) {
    if (m.machines.empty()) return "";
    // Each cell's records, for its interval in words.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> cell_records;
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Counted over all records, as configuration_pictures() does, so that both pictures choose
        // the same machines.
        ++counts[records[i].machine];
        if (measured_median(records[i].compared) && !records[i].floor)
            cell_records[{records[i].machine, records[i].column}].push_back(i);
    }
    std::size_t left_out = 0;
    std::vector<std::string> machines = pictured_machines(counts, left_out);
    // The number of records chose the machines; from here on the rows stand by name.
    std::sort(machines.begin(), machines.end());
    const double left = 440, column = 134, row = 48, top = 34;
    const double width = left + column * m.columns.size(), height = top + row * machines.size();
    std::string svg = "<svg id=\"heat-map\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" viewBox=\"0 0 " +
                      px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"each machine's window systems, "
                      "as ratios to the column chosen\">";
    for (std::size_t c = 0; c < m.columns.size(); ++c)
        svg += "<text class=\"label\" x=\"" + px(left + column * c + column / 2) + "\" y=\"20\" text-anchor=\"middle\">" +
               html_escaped(cut(m.columns[c], 22)) + "<title>" + html_escaped(m.columns[c]) + "</title></text>";
    for (std::size_t k = 0; k < machines.size(); ++k) {
        // The drawn row k and the matrix's row r can differ, as machines are left out and sorted
        // here, so r is found by name. Cells are read by r, while places and data-row use k. A
        // machine the matrix lacks leaves its row blank.
        const std::size_t r = std::find(m.machines.begin(), m.machines.end(), machines[k]) - m.machines.begin();
        if (r == m.machines.size()) continue;
        const double y = top + row * k;
        svg += "<text class=\"label\" x=\"" + px(left - 8) + "\" y=\"" + px(y + row / 2 + 4) + "\" text-anchor=\"end\">" +
               html_escaped(cut(machines[k], 64)) + "<title>" + html_escaped(machines[k]) + "</title></text>";
        // The first column is the reference the picture starts with, so its own cells show a ratio
        // of 1 where their median is above 0.
        const std::optional<double>& base = m.cells[r][0];
        for (std::size_t c = 0; c < m.columns.size(); ++c) {
            const std::optional<double>& cell = m.cells[r][c];
            const double x = left + column * c;
            if (!cell) {
                svg += "<rect class=\"empty\" x=\"" + px(x + 1) + "\" y=\"" + px(y + 1) + "\" width=\"" + px(column - 2) +
                       "\" height=\"" + px(row - 2) + "\"/>";
                continue;
            }
            // The matrix must come from these same records by the same choice (measured, not
            // `floor`): a filled cell then has at least one record here, which the last branch
            // below needs for of[0].
            const std::vector<std::size_t>& of = cell_records[{machines[k], m.columns[c]}];
            std::string interval;
            if (of.size() == 1 && records[of[0]].compared.interval)
                interval = "95 %: " + whole_rate(records[of[0]].compared.interval->low) + " to " +
                           whole_rate(records[of[0]].compared.interval->high);
            else if (of.size() == 1)
                interval = "no interval";
            else {
                // One record's interval would not speak for the others in the cell, so several
                // records are told by their lowest and highest medians.
                double low = *records[of[0]].compared.median, high = low;
                for (const std::size_t i : of) {
                    low = std::min(low, *records[i].compared.median);
                    high = std::max(high, *records[i].compared.median);
                }
                interval = std::to_string(of.size()) + " medians: " + whole_rate(low) + " to " + whole_rate(high);
            }
            // Without a reference above 0 there is nothing to divide by: the cell turns grey and
            // shows "-" for the ratio, but keeps its rate.
            const bool has_base = base && *base > 0;
            // The data attributes hold row, column and rate, enough to work out the ratios again
            // for another column. The interval goes in unescaped, being made of numbers and fixed
            // words.
            svg += "<g class=\"cell\" data-row=\"" + std::to_string(k) + "\" data-c=\"" + std::to_string(c) +
                   "\" data-v=\"" + px(*cell) + "\"><title>" +
                   html_escaped(m.columns[c]) + " on " + html_escaped(machines[k]) + ": " + whole_rate(*cell) + " FPS, " +
                   interval + " FPS</title><rect x=\"" + px(x + 1) + "\" y=\"" + px(y + 1) + "\" width=\"" +
                   px(column - 2) + "\" height=\"" + px(row - 2) + "\" fill=\"" +
                   (has_base ? heat(*cell / *base) : std::string("#eeeeee")) + "\"/><text class=\"ratio\" x=\"" +
                   px(x + column / 2) + "\" y=\"" + px(y + 17) + "\" text-anchor=\"middle\">" +
                   (has_base ? ratio_text(*cell / *base) : std::string("-")) + "</text><text class=\"small\" x=\"" +
                   px(x + column / 2) + "\" y=\"" + px(y + 30) + "\" text-anchor=\"middle\">" + whole_rate(*cell) +
                   " FPS</text><text class=\"small\" x=\"" + px(x + column / 2) + "\" y=\"" + px(y + 42) +
                   "\" text-anchor=\"middle\">" + interval + "</text></g>";
        }
    }
    return "<div class=\"scroll\">" + svg + "</svg></div>\n" +
           left_out_line(left_out, "machines", "the table Machines and window systems");
}

std::string history_pictures(const std::vector<ReportedRecord>& records, const std::vector<History>& histories) {
    // Histories with a marked step first, then the longest.
    std::vector<const History*> order;
    for (const History& h : histories) order.push_back(&h);
    const auto marked = [](const History* h) {
        return std::count_if(h->steps.begin(), h->steps.end(), [](const HistoryStep& s) { return s.flagged != 0; });
    };
    // Whether a history has a marked step counts here, not how many; between two alike the one
    // with more steps goes first, and the stable sort keeps the given order for equal lengths.
    std::stable_sort(order.begin(), order.end(), [&](const History* a, const History* b) {
        const bool am = marked(a) > 0, bm = marked(b) > 0;
        return am != bm ? am : a->steps.size() > b->steps.size();
    });
    std::string html = "<div id=\"history-pictures\">\n";
    std::size_t drawn = 0;
    for (const History* h : order) {
        // The order is settled by now, so the limit drops short histories without marks first.
        if (drawn == most_history_charts) break;
        ++drawn;
        double highest = 0;
        for (const HistoryStep& s : h->steps) {
            const ComparedRecord& c = records[s.record].compared;
            // A step without a measured median adds nothing; if none has one, `highest` stays 0
            // and axis() answers with a top of 1.
            if (const auto median = measured_median(c)) highest = std::max(highest, c.interval ? c.interval->high : *median);
        }
        const auto [top, step] = axis(highest);
        const double width = 760, left = 90, right = 740, plot_top = 12, plot_bottom = 152, height = 190;
        // n steps have n - 1 gaps: 14 steps stand 50 apart over the plot's 650. A single step has
        // no gap to divide by and is put in the middle, at 415.
        const double spacing = h->steps.size() > 1 ? (right - left) / (h->steps.size() - 1) : 0;
        const auto x = [&](std::size_t k) { return left + (h->steps.size() > 1 ? spacing * k : (right - left) / 2); };
        // Copied in: clang 14, the fuzz harnesses' compiler, captures no
        // structured binding.
        const auto y = [&, top = top](double v) { return plot_bottom - (plot_bottom - plot_top) * v / top; };
        std::string svg = "<svg class=\"history\" width=\"" + px(width) + "\" height=\"" + px(height) +
                          "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"the "
                          "medians of " + html_escaped(h->configuration) + " on " + html_escaped(h->machine) +
                          " in the order measured\">";
        // SVG's y grows downwards, so y() puts 0 at plot_bottom and the top at plot_top.
        for (const double v : ticks(top, step))
            svg += "<line class=\"grid\" x1=\"" + px(left) + "\" x2=\"" + px(right) + "\" y1=\"" + px(y(v)) +
                   "\" y2=\"" + px(y(v)) + "\"/><text class=\"tick\" x=\"" + px(left - 6) + "\" y=\"" + px(y(v) + 4) +
                   "\" text-anchor=\"end\">" + whole_rate(v) + "</text>";
        // Gathered apart and joined after the loop, so that band and line are painted first and
        // the dots over them.
        std::string upper, lower, line, dots, list;
        for (std::size_t k = 0; k < h->steps.size(); ++k) {
            const HistoryStep& s = h->steps[k];
            const ReportedRecord& r = records[s.record];
            const auto median = measured_median(r.compared);
            // A record without a median keeps its place k, so its neighbours do not move; the line
            // runs straight across the gap.
            if (!median) continue;
            const double high = r.compared.interval ? r.compared.interval->high : *median;
            const double low = r.compared.interval ? r.compared.interval->low : *median;
            upper += (upper.empty() ? "" : " ") + px(x(k)) + "," + px(y(high));
            // Each point goes in front of the earlier ones, so the lower ends run from right to
            // left: the polygon follows the upper ends out and the lower ends back. Both in one
            // direction would make it cross itself.
            lower = px(x(k)) + "," + px(y(low)) + (lower.empty() ? "" : " ") + lower;
            line += (line.empty() ? "" : " ") + px(x(k)) + "," + px(y(*median));
            // Up to ten steps are all labelled; past that every n-th, n being a tenth of the count
            // rounded up, and the last. 24 steps give n = 3, so labels at 0, 3 and so on to 21,
            // and at 23.
            const bool label = h->steps.size() <= 10 || k % ((h->steps.size() + 9) / 10) == 0 || k + 1 == h->steps.size();
            if (label)
                svg += "<text class=\"tick\" x=\"" + px(x(k)) + "\" y=\"" + px(plot_bottom + 14) +
                       "\" text-anchor=\"middle\">" + html_escaped(cut(r.commit, 7)) + "</text><text class=\"tick\" x=\"" +
                       px(x(k)) + "\" y=\"" + px(plot_bottom + 27) + "\" text-anchor=\"middle\">" +
                       html_escaped(r.time_utc.substr(0, 10)) + "</text>";
            const std::string when = html_escaped(r.time_utc) + ", " + html_escaped(r.commit) + ": " + rate_text(*median) + " FPS";
            if (s.flagged) {
                // A marked step must carry both its ratio and that ratio's interval, which are
                // read here without a test. The sign of `flagged` tells faster from slower.
                const std::string words = ratio_text(*s.ratio) + " (" + ratio_text(s.interval->low) + " to " +
                                          ratio_text(s.interval->high) + ") " +
                                          (s.flagged > 0 ? "faster" : "slower") + " than the record before";
                dots += "<circle class=\"" + std::string(s.flagged > 0 ? "faster" : "slower") + "\" cx=\"" + px(x(k)) +
                        "\" cy=\"" + px(y(*median)) + "\" r=\"5\"><title>" + when + ", " + words + "</title></circle>";
                list += "<li class=\"" + std::string(s.flagged > 0 ? "faster" : "slower") + "\">" + when + ", " + words +
                        "</li>";
            } else {
                dots += "<circle class=\"step\" cx=\"" + px(x(k)) + "\" cy=\"" + px(y(*median)) + "\" r=\"2.5\"><title>" +
                        when + "</title></circle>";
            }
        }
        if (!upper.empty())
            svg += "<polygon class=\"band\" points=\"" + upper + " " + lower + "\"/><polyline class=\"line\" points=\"" +
                   line + "\"/>";
        svg += dots + "</svg>";
        html += "<figure><figcaption>" + html_escaped(h->configuration) + " on " + html_escaped(h->machine) +
                (h->earlier ? " (the latest " + std::to_string(h->steps.size()) + " records)" : "") + "</figcaption>" +
                svg + (list.empty() ? "<p class=\"legend\">No step's interval excludes 1.</p>"
                                    : "<ul class=\"steps\">" + list + "</ul>") +
                "</figure>\n";
    }
    html += left_out_line(histories.size() - drawn, "histories", "the table History");
    return html + "</div>\n";
}

// Readings a point of a progress line: 4 readings are 256 frames, under
// two of the chart's pixels up.
constexpr std::size_t progress_stride = 4;

std::string progress_pictures(const std::vector<ReportedRecord>& records) {
    std::vector<const ReportedRecord*> traced;
    // One traced run is enough to give a record its chart.
    for (const ReportedRecord& r : records)
        if (std::any_of(r.compared.runs.begin(), r.compared.runs.end(), [](const RecordRun& run) { return run.trace; }))
            traced.push_back(&r);
    if (traced.empty()) return "";
    std::string html = "<div id=\"progress-pictures\">\n";
    std::size_t drawn = 0;
    for (const ReportedRecord* r : traced) {
        if (drawn == most_progress_charts) break;
        ++drawn;
        // One time scale for all traced runs of the record, set by the longest, so that their
        // lines can be compared.
        double longest = 0;
        const double frames = workload::boxes;
        for (const RecordRun& run : r->compared.runs)
            if (run.trace)
                for (const double ms : run.trace->progress_ms) longest = std::max(longest, ms);
        const auto [top, step] = axis(longest);
        const auto [frame_top, frame_step] = axis(frames);
        const double width = 760, left = 70, right = 715, plot_top = 12, plot_bottom = 172, height = 200;
        // Copied in: clang 14, the fuzz harnesses' compiler, captures no
        // structured binding.
        const auto x = [&, top = top](double ms) { return left + (right - left) * ms / top; };
        const auto y = [&, frame_top = frame_top](double frame) {
            return plot_bottom - (plot_bottom - plot_top) * frame / frame_top;
        };
        std::string svg = "<svg class=\"progress\" width=\"" + px(width) + "\" height=\"" + px(height) +
                          "\" viewBox=\"0 0 " + px(width) + " " + px(height) + "\" role=\"img\" aria-label=\"the "
                          "frames of each traced run of " + html_escaped(r->compared.file) + " over its time\">";
        for (const double v : ticks(frame_top, frame_step))
            svg += "<line class=\"grid\" x1=\"" + px(left) + "\" x2=\"" + px(right) + "\" y1=\"" + px(y(v)) +
                   "\" y2=\"" + px(y(v)) + "\"/><text class=\"tick\" x=\"" + px(left - 6) + "\" y=\"" + px(y(v) + 4) +
                   "\" text-anchor=\"end\">" + whole_rate(v) + "</text>";
        for (const double v : ticks(top, step))
            svg += "<text class=\"tick\" x=\"" + px(x(v)) + "\" y=\"" + px(plot_bottom + 16) +
                   "\" text-anchor=\"middle\">" + whole_rate(v) + " ms</text>";
        std::string list;
        // k counts untraced runs too, so "run 3 of 5" is the record's third run, not the chart's
        // third line.
        for (std::size_t k = 0; k < r->compared.runs.size(); ++k) {
            const auto& trace = r->compared.runs[k].trace;
            if (!trace) continue;
            // Reading i stands for frame every * i. The gap's frame is turned back into the
            // reading before it: at 64 frames a reading, frame 129 gives 128 / 64 = 2, while frame
            // 128 still gives 1.
            const std::vector<double>& ms = trace->progress_ms;
            // The longest gap's start, where the line goes flat.
            const std::size_t at = static_cast<std::size_t>((trace->longest_gap_frame - 1) / trace->every);
            std::string line;
            for (std::size_t i = 0; i < ms.size(); ++i) {
                // A point every few readings is all a chart's pixels show
                // (a page of many traced runs stays small), and the longest
                // gap's two, so that its step is the line's.
                if (i % progress_stride != 0 && i != at && i != at + 1 && i + 1 != ms.size()) continue;
                // The last reading is after the last frame, however few
                // frames the last interval holds.
                const double frame = i + 1 == ms.size() ? frames : static_cast<double>(trace->every) * i;
                if (!line.empty()) line += ' ';
                line += px(x(ms[i]));
                line += ',';
                line += px(y(std::min(frame, frames)));
            }
            const std::string run = "run " + std::to_string(k + 1) + " of " + std::to_string(r->compared.runs.size());
            char gap[96];
            std::snprintf(gap, sizeof gap, "%.1f ms from frame %lld", trace->longest_gap_ms,
                          static_cast<long long>(trace->longest_gap_frame));
            svg += "<polyline class=\"line\" points=\"" + line + "\"><title>" + run + ": longest gap " + gap +
                   "</title></polyline>";
            // The circle sits where the flat stretch begins. The test keeps `at` inside the
            // readings and draws no mark where no later reading ends the gap.
            if (at + 1 < ms.size())
                svg += "<circle class=\"stall\" cx=\"" + px(x(ms[at])) + "\" cy=\"" +
                       px(y(static_cast<double>(trace->every) * at)) + "\" r=\"3.5\"><title>" + run +
                       ": longest gap " + gap + "</title></circle>";
            list += "<li>" + run + ": longest gap " + gap + "</li>";
        }
        svg += "</svg>";
        html += "<figure><figcaption>" + html_escaped(r->compared.file) + ": " + html_escaped(r->configuration) +
                "</figcaption>" + svg + "<ul class=\"steps\">" + list + "</ul></figure>\n";
    }
    html += left_out_line(traced.size() - drawn, "traced records", "the records themselves");
    return html + "</div>\n";
}
