// Reading a record (see record_file.h): a bounded read, nlohmann's parser,
// then the fields the comparison uses, each checked.
#include "record_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "conditions.h"
#include "fields.h"
#include "record/text.h"

namespace {

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The whole file, refused unread past largest_record bytes.
std::string file_text(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw NotARecord(system_error("cannot be opened"));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) throw NotARecord(system_error("cannot be read"));
    if (S_ISDIR(status.st_mode)) throw NotARecord("is a directory, not a record");
    if (S_ISREG(status.st_mode) && status.st_size > largest_record)
        throw NotARecord("is " + std::to_string(status.st_size / (1024 * 1024)) +
                         " MiB, larger than any record (16 MiB at most)");
    // A pipe or a device has no size to check: its reading stops at the bound.
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, n);
        if (static_cast<long long>(text.size()) > largest_record)
            throw NotARecord("holds more than 16 MiB, larger than any record");
    }
    if (std::ferror(file.get())) throw NotARecord(system_error("cannot be read"));
    return text;
}

// The parser's message without its "[json.exception.parse_error.101] ".
std::string parser_words(const Json::exception& error) {
    const std::string what = error.what();
    const std::size_t end = what.find("] ");
    return what[0] == '[' && end != std::string::npos ? what.substr(end + 2) : what;
}

// A record nests a few levels deep and holds some ten values a run: a
// file of 16 MiB could nest millions deep or hold millions of values, and
// take the parser seconds and hundreds of MiB. It stops well before.
constexpr int deepest = 32;
constexpr std::size_t most_values = 100000;

Json parsed(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw NotARecord("is empty, not a record");
    std::size_t values = 0;
    const auto bounded = [&values](int depth, Json::parse_event_t event, Json&) {
        if (depth > deepest) throw NotARecord("nests deeper than any record (" + std::to_string(deepest) + " levels)");
        if (event == Json::parse_event_t::value && ++values > most_values)
            throw NotARecord("holds more values than any record (" + std::to_string(most_values) + ")");
        return true;
    };
    try {
        return Json::parse(text, bounded);
    } catch (const Json::exception& error) {
        throw NotARecord("is not JSON (" + printable(parser_words(error), 200) + ")");
    }
}

void read_runs(const Field& top, ComparedRecord& record) {
    const Field runs = member(top, "runs");
    const Json& all = array_of(runs);
    if (all.empty() || all.size() > 100)
        throw NotARecord("at /runs: 1 to 100 runs expected, found " + std::to_string(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Field run{all[i], "/runs/" + std::to_string(i)};
        record.runs.push_back({number_or_null(member(run, "rate")), boolean_of(member(run, "complete"))});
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
    record.median = number_or_null(member(summary, "median"));
    const Field interval = member(summary, "interval");
    if (!interval.value.is_null())
        record.interval =
            ComparedRecord::Interval{number_of(member(interval, "low")), number_of(member(interval, "high"))};
    const auto note = text_or_null(member(summary, "interval_note"));
    record.interval_note = note ? *note : "the record does not say why";
}

}  // namespace

ComparedRecord read_record(const std::string& path) {
    const Json json = parsed(file_text(path));
    const Field top{json, "/"};
    if (!json.is_object() || !json.contains("format") || json["format"] != "boxbench-record")
        throw NotARecord("is not a boxbench record (no \"format\": \"boxbench-record\")");
    const Field format_version = member(top, "format_version");
    if (!format_version.value.is_number() || format_version.value != 1)
        throw NotARecord("is a record of format version " + shown(format_version.value) +
                         ", and this boxbench reads version 1");

    ComparedRecord record;
    record.file = path;
    const long long workload = integer_of(member(member(top, "workload"), "version"));
    if (workload < 1 || workload > 1000000)
        throw NotARecord("at /workload/version: " + std::to_string(workload) + " is no workload version");
    record.workload_version = static_cast<int>(workload);
    read_runs(top, record);
    read_summary(top, record);
    describe_conditions(top, record);
    return record;
}

std::vector<double> complete_rates(const ComparedRecord& record) {
    std::vector<double> rates;
    for (const RecordRun& run : record.runs)
        if (run.complete && run.rate) rates.push_back(*run.rate);
    return rates;
}
