// Machines by their ceilings (see machines.h).
#include "machines.h"

#include <algorithm>
#include <map>

#include "compare/bootstrap.h"
#include "compare/table.h"
#include "views.h"

namespace {

// The records of one machine's words, split by their ceilings.
void split(std::vector<ReportedRecord>& records, const std::vector<std::size_t>& members) {
    std::vector<std::size_t> measured, unmeasured;
    // An absent, zero or negative ceiling counts as unmeasured, so the ratios that decide the
    // split are taken between positive numbers.
    for (const std::size_t i : members) (records[i].ceiling && *records[i].ceiling > 0 ? measured : unmeasured).push_back(i);
    std::stable_sort(measured.begin(), measured.end(),
                     [&](std::size_t a, std::size_t b) { return *records[a].ceiling < *records[b].ceiling; });
    std::vector<std::vector<std::size_t>> parts;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        // Each ceiling is held against the one just below it, not the lowest of its part, so a
        // part may spread wider than the constant: 100, 120, 140 stay together (steps of 1.2 and
        // 1.17), while 100, 130 split, 130 being over 125.
        if (k == 0 || *records[measured[k]].ceiling > *records[measured[k - 1]].ceiling * most_ceiling_spread)
            parts.emplace_back();
        parts.back().push_back(measured[k]);
    }
    if (parts.size() <= 1) {
        // One host, as far as the ceilings tell: the records without one
        // are placed on it, and its shares are of its ceilings' median.
        std::vector<double> ceilings;
        for (const std::size_t i : measured) ceilings.push_back(*records[i].ceiling);
        const std::optional<double> typical =
            ceilings.empty() ? std::nullopt : std::optional<double>(median_of(std::move(ceilings)));
        for (const std::size_t i : members) {
            const auto median = measured_median(records[i].compared);
            // A record's own ceiling goes before the group's median; where nobody measured one,
            // typical is empty too and the share stays unset.
            const std::optional<double> ceiling = records[i].ceiling ? records[i].ceiling : typical;
            records[i].share_of_ceiling =
                median && ceiling ? std::optional<double>(*median / *ceiling) : std::nullopt;
        }
        return;
    }
    // No part is empty, and each is in ascending order, so front and back are its lowest and
    // highest ceilings.
    for (const std::vector<std::size_t>& part : parts) {
        const std::string range = rate_text(*records[part.front()].ceiling) + " to " +
                                  rate_text(*records[part.back()].ceiling) + " FPS";
        for (const std::size_t i : part) {
            records[i].machine += ", ceiling " + range;
            const auto median = measured_median(records[i].compared);
            if (median) records[i].share_of_ceiling = *median / *records[i].ceiling;
        }
    }
    for (const std::size_t i : unmeasured) records[i].machine += ", ceiling unknown";
}

}  // namespace

void tell_machines_apart(std::vector<ReportedRecord>& records) {
    std::map<std::string, std::vector<std::size_t>> by_words;
    // The grouping is finished, under copies of the words, before split appends to the records'
    // own words; renaming while grouping would scatter a machine's records.
    for (std::size_t i = 0; i < records.size(); ++i) by_words[records[i].machine].push_back(i);
    for (const auto& [words, members] : by_words) split(records, members);
}
