// Who spent each record's time (see processor_time.h).
#include "processor_time.h"

#include <algorithm>
#include <optional>

#include "record/spent.h"
#include "record/text.h"

namespace {

// Turns each record's processor time into words once, in spent_texts, and lays the same words out
// for the terminal and for the page. The lists run parallel to the records, and an empty list
// means that no record has the figures, in which case both layouts return an empty string, without
// a heading.
const char* const not_recorded = "not recorded (a record before it)";

}  // namespace

std::vector<std::string> spent_texts(const std::vector<ComparedRecord>& records) {
    std::vector<std::optional<SpentPerFrame>> spent;
    for (const ComparedRecord& r : records) spent.push_back(spent_per_frame(r));
    if (std::none_of(spent.begin(), spent.end(), [](const auto& s) { return s.has_value(); })) return {};
    std::vector<std::string> texts;
    // Once one record has figures the others get a placeholder, so that texts[i] still belongs to
    // records[i].
    for (const auto& s : spent) texts.push_back(s ? spent_text(*s) : not_recorded);
    return texts;
}

std::string spent_lines(const std::vector<ComparedRecord>& records) {
    const std::vector<std::string> spent = spent_texts(records);
    if (spent.empty()) return "";
    std::size_t widest = 0;
    for (const ComparedRecord& r : records) widest = std::max(widest, printable(r.file, 60).size());
    std::string text = "\nprocessor time a frame, the median of the runs:\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string file = printable(records[i].file, 60);
        // widest is the maximum over these same shortened names, so the unsigned subtraction
        // cannot wrap, and at least three spaces follow each name.
        text += file + std::string(widest - file.size() + 3, ' ') + spent[i] + "\n";
    }
    return text;
}

std::string spent_html(const std::vector<ComparedRecord>& records) {
    const std::vector<std::string> spent = spent_texts(records);
    if (spent.empty()) return "";
    std::string html = "<h2>Processor time a frame, the median of the runs</h2>\n<ul id=\"spent\">\n";
    for (std::size_t i = 0; i < records.size(); ++i)
        html += "<li>" + html_escaped(printable(records[i].file, 60) + ": " + spent[i]) + "</li>\n";
    return html + "</ul>\n";
}
