// Reading a record (--json) for the comparison, trusting nothing in it:
// every field used is checked for its type and bounds, and a file that is
// not a record is refused with the reason.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Why a file is no record this program can compare, in a few words
// (the file's name is added by whoever reports it).
struct NotARecord : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A condition the runs ran under, in the words the comparison prints:
// "window manager", "Openbox". Every record has every label, in the same
// order, with "-" where it does not apply to its window system.
struct Condition {
    std::string label;
    std::string value;
};

struct RecordRun {
    std::optional<double> rate;  // none where no time elapsed
    bool complete;
};

struct ComparedRecord {
    std::string file;  // as the command line named it
    int workload_version = 0;
    std::vector<RecordRun> runs;
    int complete_runs = 0;
    std::optional<double> median;
    struct Interval {
        double low, high;
    };
    std::optional<Interval> interval;  // of the median
    std::string interval_note;         // why there is none
    std::string ran_on;                // "X11 on Xvfb, Openbox"
    std::vector<Condition> conditions;
};

// Records are small (100 runs at most): a file larger than this is not one,
// and is not read further.
constexpr long long largest_record = 16ll * 1024 * 1024;

// The record in `path`; throws NotARecord.
ComparedRecord read_record(const std::string& path);

// The rates of its complete runs that have one.
std::vector<double> complete_rates(const ComparedRecord& record);
