// Who spent each record's time (see processor_time.h).
#include "processor_time.h"

#include <algorithm>
#include <optional>

#include "record/spent.h"
#include "record/text.h"

namespace {

// Who spent each record's time, none where a record does not say; none at
// all where no record does.
std::vector<std::optional<SpentPerFrame>> spent_of(const std::vector<ComparedRecord>& records) {
    std::vector<std::optional<SpentPerFrame>> spent;
    for (const ComparedRecord& r : records) spent.push_back(spent_per_frame(r));
    if (std::none_of(spent.begin(), spent.end(), [](const auto& s) { return s.has_value(); })) return {};
    return spent;
}

const char* const not_recorded = "not recorded (a record before it)";

}  // namespace

std::string spent_lines(const std::vector<ComparedRecord>& records) {
    const std::vector<std::optional<SpentPerFrame>> spent = spent_of(records);
    if (spent.empty()) return "";
    std::size_t widest = 0;
    for (const ComparedRecord& r : records) widest = std::max(widest, printable(r.file, 60).size());
    std::string text = "\nprocessor time a frame, the median of the runs:\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string file = printable(records[i].file, 60);
        text += file + std::string(widest - file.size() + 3, ' ') +
                (spent[i] ? spent_text(*spent[i]) : not_recorded) + "\n";
    }
    return text;
}

std::string spent_html(const std::vector<ComparedRecord>& records) {
    const std::vector<std::optional<SpentPerFrame>> spent = spent_of(records);
    if (spent.empty()) return "";
    std::string html = "<h2>Processor time a frame, the median of the runs</h2>\n<ul id=\"spent\">\n";
    for (std::size_t i = 0; i < records.size(); ++i)
        html += "<li>" + html_escaped(printable(records[i].file, 60) + ": " +
                                      (spent[i] ? spent_text(*spent[i]) : not_recorded)) +
                "</li>\n";
    return html + "</ul>\n";
}
