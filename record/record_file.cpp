// Reading a record for the comparison (see record_file.h): the file as
// record/read.h reads it, then the fields the comparison uses, each checked.
#include "record_file.h"

#include <utility>

#include "fields.h"
#include "record/read.h"
#include "record/text.h"
#include "soundness.h"

namespace {

// Frames over a time that elapsed: a rate is never 0 (nor, read as a
// number, infinite). None where no time elapsed.
std::optional<double> positive_rate(const Field& field) {
    const std::optional<double> rate = number_or_null(field);
    if (rate && *rate <= 0)
        throw NotARecord("at " + field.place + ": a rate above 0 expected, found " + shown(field.value));
    return rate;
}

void read_runs(const Field& top, ComparedRecord& record) {
    const Field runs = member(top, "runs");
    const Json& all = array_of(runs);
    if (all.empty() || all.size() > 100)
        throw NotARecord("at /runs: 1 to 100 runs expected, found " + std::to_string(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Field run{all[i], "/runs/" + std::to_string(i)};
        record.runs.push_back(
            {positive_rate(member(run, "rate")), boolean_of(member(run, "complete")), run_trace(run)});
        record.complete_runs += record.runs.back().complete;
    }
}

void read_summary(const Field& top, ComparedRecord& record) {
    const Field summary = member(top, "summary");
    const Field runs = member(summary, "runs"), complete_runs = member(summary, "complete_runs");
    if (integer_of(runs) != static_cast<long long>(record.runs.size()))
        throw NotARecord("at /summary/runs: " + shown(runs.value) + ", but /runs holds " +
                         std::to_string(record.runs.size()));
    if (integer_of(complete_runs) != record.complete_runs)
        throw NotARecord("at /summary/complete_runs: " + shown(complete_runs.value) + ", but " +
                         std::to_string(record.complete_runs) + " of /runs are complete");
    record.median = positive_rate(member(summary, "median"));
    const Field interval = member(summary, "interval");
    if (!interval.value.is_null())
        record.interval =
            ComparedRecord::Interval{number_of(member(interval, "low")), number_of(member(interval, "high"))};
    const auto note = text_or_null(member(summary, "interval_note"));
    record.interval_note = note ? *note : "the record does not say why";
}

}  // namespace

ComparedRecord read_record(const std::string& path) { return compared_record(read_record_file(path), path); }

ComparedRecord compared_record(const Json& json, const std::string& path) {
    const Field top{json, "/"};
    ComparedRecord record;
    record.file = path;
    const long long workload = integer_of(member(member(top, "workload"), "version"));
    if (workload < 1 || workload > 1000000)
        throw NotARecord("at /workload/version: " + std::to_string(workload) + " is no workload version");
    record.workload_version = static_cast<int>(workload);
    read_runs(top, record);
    read_summary(top, record);
    Described described = describe_conditions(top);
    record.ran_on = described.ran_on;
    record.column = described.column;
    record.conditions = std::move(described.conditions);
    for (const std::string& warning : soundness_warnings(json)) record.warnings.push_back(printable(warning, 300));
    return record;
}

std::vector<double> complete_rates(const ComparedRecord& record) {
    std::vector<double> rates;
    for (const RecordRun& run : record.runs)
        if (run.complete && run.rate) rates.push_back(*run.rate);
    return rates;
}
