// The longest stalls (see stalls.h).
#include "stalls.h"

#include <algorithm>
#include <cstdio>

#include "record/text.h"

namespace {

// Finds the longest gap among each record's traced runs and puts it into words, for the terminal
// here and for the exports and the page through longest_stalls. One traced run in any record is
// enough to give every record a text, "not traced" for those without; otherwise the list is empty
// and nothing is printed.
std::string stall_of(const ComparedRecord& r) {
    const RecordTrace* longest = nullptr;
    std::size_t run = 0;
    for (std::size_t i = 0; i < r.runs.size(); ++i) {
        const auto& trace = r.runs[i].trace;
        // The strict comparison keeps the earlier run on a tie: with 312.4 ms in runs 1 and 2, run
        // 1 is named.
        if (trace && (!longest || trace->longest_gap_ms > longest->longest_gap_ms)) {
            longest = &*trace;
            run = i;
        }
    }
    if (!longest) return "not traced";
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms at frame %lld, run %zu of %zu", longest->longest_gap_ms,
                  static_cast<long long>(longest->longest_gap_frame), run + 1, r.runs.size());
    return text;
}

}  // namespace

std::vector<std::string> longest_stalls(const std::vector<ComparedRecord>& records) {
    const bool any = std::any_of(records.begin(), records.end(), [](const ComparedRecord& r) {
        return std::any_of(r.runs.begin(), r.runs.end(), [](const RecordRun& run) { return run.trace.has_value(); });
    });
    std::vector<std::string> stalls;
    if (any)
        for (const ComparedRecord& r : records) stalls.push_back(stall_of(r));
    return stalls;
}

std::string stall_lines(const std::vector<ComparedRecord>& records) {
    const std::vector<std::string> stalls = longest_stalls(records);
    if (stalls.empty()) return "";
    std::size_t width = 0;
    // Measured in characters, not bytes, as the padding below is, so that names with multibyte
    // characters line up.
    for (const ComparedRecord& r : records) width = std::max(width, characters(printable(r.file, 60)));
    std::string text = "longest stall (--trace):\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string file = printable(records[i].file, 60);
        text += "  " + file + std::string(width - characters(file), ' ') + "   " + stalls[i] + "\n";
    }
    return text;
}
