// A record (--json) as compare and report read it, trusting nothing in it:
// every field used is checked for its type and bounds, and a file that is
// not a record is refused with the reason (NotARecord, record/read.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conditions.h"
#include "run_trace.h"

struct RecordRun {
    // From the span's nanoseconds where the record has them, else as the
    // result line gave it; none where no time elapsed.
    std::optional<double> rate;
    bool complete;
    // What the span took, where the record says (newer records):
    // nanoseconds elapsed, and the processor time of the program and of
    // its server.
    std::optional<long long> elapsed_ns, client_processor_ns, server_processor_ns;
    std::optional<RecordTrace> trace;  // where it was traced (--trace)
};

struct ComparedRecord {
    std::string file;  // as the command line named it
    int workload_version = 0;
    int counted_frames = 0;
    std::vector<RecordRun> runs;
    int complete_runs = 0;
    // Of the runs' rates as above: from the nanoseconds, where the record
    // has them, else the record's own summary of the ticks' rates.
    std::optional<double> median;
    struct Interval {
        double low, high;
    };
    std::optional<Interval> interval;  // of the median
    std::string interval_note;         // why there is none
    std::string ran_on;                // "Xvfb 21.1.7, Openbox": the configuration in words
    std::string column;                // "X11 on Xvfb": its window system and server
    std::vector<Condition> conditions;
    // What speaks against it as a measurement (soundness.h).
    std::vector<std::string> warnings;
};

// The record in `path`; throws NotARecord.
ComparedRecord read_record(const std::string& path);
// The same of a record's JSON already read (record/read.h), `path` naming it.
ComparedRecord compared_record(const Json& json, const std::string& path);

// The rates of its complete runs that have one.
std::vector<double> complete_rates(const ComparedRecord& record);
