// Reading a record for the comparison (see record_file.h): the file as
// record/read.h reads it, then the fields the comparison uses, each checked.
#include "record_file.h"

#include <utility>

#include "fields.h"
#include "record/read.h"
#include "record/text.h"
#include "soundness.h"
#include "summary.h"

namespace {

// Frames over a time that elapsed: a rate is never 0 (nor, read as a
// number, infinite). None where no time elapsed.
std::optional<double> positive_rate(const Field& field) {
    const std::optional<double> rate = number_or_null(field);
    // Negative rates were already refused by number_or_null, so in practice this catches 0. A null
    // rate passes through as none.
    if (rate && *rate <= 0)
        throw NotARecord("at " + field.place + ": a rate above 0 expected, found " + shown(field.value));
    return rate;
}

// A count of nanoseconds where the record has one.
std::optional<long long> nanoseconds(const Field& run, const char* key) {
    const Field field = optional_member(run, key);
    // A record without the member and one holding null both give none. integer_of lets negative
    // numbers through, hence the check that follows.
    const std::optional<long long> ns = integer_or_null(field);
    if (ns && *ns < 0) throw NotARecord("at " + field.place + ": nanoseconds expected, found " + shown(field.value));
    return ns;
}

// Needs record.counted_frames set beforehand, since a run's rate is worked out from it: 600 frames
// in 2,000,000,000 ns give 600 * 1e9 / 2e9 = 300 a second. It fills runs and complete_runs, which
// read_summary then checks the summary against.
void read_runs(const Field& top, ComparedRecord& record) {
    const Field runs = member(top, "runs");
    const Json& all = array_of(runs);
    // An array without runs is refused here, so the code after read_runs can count on at least
    // one.
    if (all.empty() || all.size() > 100)
        throw NotARecord("at /runs: 1 to 100 runs expected, found " + std::to_string(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Field run{all[i], "/runs/" + std::to_string(i)};
        // The values follow the order of RecordRun's members and are evaluated in that order, so
        // the first bad field in it is the one reported. The rate member must be present, though
        // it may be null, even where nanoseconds replace it below.
        RecordRun read{positive_rate(member(run, "rate")), boolean_of(member(run, "complete")),
                       nanoseconds(run, "elapsed_ns"), nanoseconds(run, "client_processor_ns"),
                       nanoseconds(run, "server_processor_ns"), run_trace(run)};
        // The millisecond ticks move the rate of a short run in steps: the
        // nanoseconds of the same span do not.
        if (read.elapsed_ns && *read.elapsed_ns > 0)
            read.rate = record.counted_frames * 1e9 / static_cast<double>(*read.elapsed_ns);
        record.runs.push_back(read);
        // A bool adds 1 or 0, so this counts the complete runs.
        record.complete_runs += read.complete;
    }
}

// The median and its interval again, from rates that came from nanoseconds.
void summarize_again(ComparedRecord& record) {
    // The rates are gathered before anything in the record is changed, so the early return leaves
    // the summary as read_summary set it, never half replaced.
    std::vector<RunRate> rates;
    for (const RecordRun& run : record.runs) {
        if (!run.rate) return;  // a run with no time: the record's own summary stands
        rates.push_back({*run.rate, run.complete});
    }
    const Summary summary = summarize(rates);
    record.median = summary.median;
    // Cleared first: if the new summary has no interval, the one read from the record must not
    // stay beside a median it does not belong to.
    record.interval = std::nullopt;
    if (summary.interval) record.interval = ComparedRecord::Interval{summary.interval->low, summary.interval->high};
    record.interval_note = summary.interval_note;
}

// Checks the summary's two counts against the runs already read, so it must come after read_runs.
// A summary that disagrees with its own runs is refused, not corrected.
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
    // A null interval leaves the record's interval at its default, none.
    if (!interval.value.is_null())
        record.interval =
            ComparedRecord::Interval{number_of(member(interval, "low")), number_of(member(interval, "high"))};
    const auto note = text_or_null(member(summary, "interval_note"));
    // This is set even when there is an interval; the note has a meaning only when there is none.
    record.interval_note = note ? *note : "the record does not say why";
}

}  // namespace

ComparedRecord read_record(const std::string& path) { return compared_record(read_record_file(path), path); }

// The order of the steps matters: the frame count before the runs, the runs before the summary,
// and the summary before summarize_again, which overwrites it. Every refusal is a NotARecord, so a
// caller gets a whole record or none.
ComparedRecord compared_record(const Json& json, const std::string& path) {
    const Field top{json, "/"};
    ComparedRecord record;
    record.file = path;
    const long long workload = integer_of(member(member(top, "workload"), "version"));
    // integer_of allows far larger numbers than an int holds; this bound makes the cast below
    // lossless.
    if (workload < 1 || workload > 1000000)
        throw NotARecord("at /workload/version: " + std::to_string(workload) + " is no workload version");
    record.workload_version = static_cast<int>(workload);
    const long long counted = integer_of(member(member(top, "workload"), "counted"));
    // At least 1, because the count is later a divisor as well as a factor, and at most 10^9,
    // which still fits an int.
    if (counted < 1 || counted > 1000000000)
        throw NotARecord("at /workload/counted: " + std::to_string(counted) + " is no count of frames");
    record.counted_frames = static_cast<int>(counted);
    read_runs(top, record);
    read_summary(top, record);
    for (const RecordRun& run : record.runs)
        if (run.elapsed_ns && *run.elapsed_ns > 0) {
            // One run with a positive elapsed time is enough to summarize again, and once covers
            // all runs. Runs without nanoseconds then enter with the rate the record gave them.
            summarize_again(record);
            break;
        }
    Described described = describe_conditions(top);
    record.ran_on = described.ran_on;
    record.column = described.column;
    record.conditions = std::move(described.conditions);
    // The warnings are drawn from the JSON itself, so they judge the rates, median and interval as
    // written there, not those recomputed above.
    for (const std::string& warning : soundness_warnings(json)) record.warnings.push_back(printable(warning, 300));
    return record;
}

// May hold fewer rates than complete_runs counts, since a complete run with no elapsed time has
// none. The order of the runs is kept.
std::vector<double> complete_rates(const ComparedRecord& record) {
    std::vector<double> rates;
    for (const RecordRun& run : record.runs)
        if (run.complete && run.rate) rates.push_back(*run.rate);
    return rates;
}
