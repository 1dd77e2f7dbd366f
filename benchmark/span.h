// What a run's timed span cost, read beside its two tick readings and
// outside its frames: the same moments in nanoseconds, and the processor
// time of the program and of its server just before the first reading and
// just after the second. The ticks still give the result line its rate;
// these go into the record (docs/results.md), where the readers of records
// take the rate from the nanoseconds.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "platform/window_system.h"

struct Span {
    std::int64_t start_ns = -1, end_ns = -1;  // at the tick readings; -1 where the clock has none
    ProcessorTimes before, after;            // around them
};

// What the span took, -1 for what is not known.
struct SpanCost {
    std::int64_t elapsed_ns = -1;
    std::int64_t client_processor_ns = -1;
    std::int64_t server_processor_ns = -1;
};

SpanCost span_cost(const Span& span);

// The run's fields of it in a record: "elapsed_ns", "client_processor_ns",
// "server_processor_ns", each an integer or null.
void add_span_fields(const SpanCost& cost, nlohmann::ordered_json& run);
