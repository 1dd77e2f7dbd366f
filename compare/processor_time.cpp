// Who spent each record's time (see processor_time.h).
#include "processor_time.h"

#include <algorithm>
#include <optional>

#include "record/spent.h"
#include "record/text.h"

std::string spent_lines(const std::vector<ComparedRecord>& records) {
    std::vector<std::optional<SpentPerFrame>> spent;
    std::size_t widest = 0;
    for (const ComparedRecord& r : records) {
        spent.push_back(spent_per_frame(r));
        widest = std::max(widest, printable(r.file, 60).size());
    }
    if (std::none_of(spent.begin(), spent.end(), [](const auto& s) { return s.has_value(); })) return "";
    std::string text = "\nprocessor time a frame, the median of the runs:\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string file = printable(records[i].file, 60);
        text += file + std::string(widest - file.size() + 3, ' ') +
                (spent[i] ? spent_text(*spent[i]) : "not recorded (a record before it)") + "\n";
    }
    return text;
}
