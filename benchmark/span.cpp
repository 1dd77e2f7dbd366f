// What a run's timed span cost (see span.h).
#include "span.h"

#include <nlohmann/json.hpp>

namespace {

// A difference of two readings, where both were taken and the clock did
// not go back (a server that restarted under another process).
std::int64_t between(std::int64_t start, std::int64_t end) { return start >= 0 && end >= start ? end - start : -1; }

nlohmann::ordered_json known(std::int64_t value) {
    return value >= 0 ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

SpanCost span_cost(const Span& span) {
    return {between(span.start_ns, span.end_ns), between(span.before.client_ns, span.after.client_ns),
            between(span.before.server_ns, span.after.server_ns)};
}

void add_span_fields(const SpanCost& cost, nlohmann::ordered_json& run) {
    run["elapsed_ns"] = known(cost.elapsed_ns);
    run["client_processor_ns"] = known(cost.client_processor_ns);
    run["server_processor_ns"] = known(cost.server_processor_ns);
}
