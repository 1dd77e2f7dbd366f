// A run's trace (--trace) as compare and report read it from a record:
// where the run stalled longest and its progress over time, each field
// checked as the rest of the record is (record_file.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "record/fields.h"

struct RecordTrace {
    double longest_gap_ms = 0;
    std::int64_t longest_gap_frame = 0;  // the first frame drawn in it
    std::int64_t every = 64;             // frames between two readings
    std::vector<double> progress_ms;     // reading i at `every` * i frames, the last at the end
};

// The trace of the run at `run`, none where it was not traced; throws
// NotARecord where one is there but is not a trace.
std::optional<RecordTrace> run_trace(const Field& run);
