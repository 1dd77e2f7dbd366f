// The longest stalls (see stalls.h).
#include "stalls.h"

#include <algorithm>
#include <cstdio>

#include "record/text.h"

namespace {

std::string stall_of(const ComparedRecord& r) {
    const RecordTrace* longest = nullptr;
    std::size_t run = 0;
    for (std::size_t i = 0; i < r.runs.size(); ++i) {
        const auto& trace = r.runs[i].trace;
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

std::string stall_lines(const std::vector<ComparedRecord>& records) {
    const bool any = std::any_of(records.begin(), records.end(), [](const ComparedRecord& r) {
        return std::any_of(r.runs.begin(), r.runs.end(), [](const RecordRun& run) { return run.trace.has_value(); });
    });
    if (!any) return "";
    std::size_t width = 0;
    for (const ComparedRecord& r : records) width = std::max(width, characters(printable(r.file, 60)));
    std::string text = "longest stall (--trace):\n";
    for (const ComparedRecord& r : records) {
        const std::string file = printable(r.file, 60);
        text += "  " + file + std::string(width - characters(file), ' ') + "   " + stall_of(r) + "\n";
    }
    return text;
}
