// The runs' results, and the record of an invocation (--json) made from
// them: what each run measured, their summary, and the conditions they ran
// under, as docs/record.schema.json describes it and docs/results.md
// explains it. It is written whole by record/whole_file.h, where boxbench
// compare writes its page too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/outcome.h"
#include "platform/window_system.h"
#include "span.h"
#include "record/summary.h"
#include "trace.h"

// One run as the record and --print give it.
struct RunResult {
    double rate;
    double elapsed_ms;
    std::string text;  // the result line, as the box shows it
    RunOutcome outcome;
    std::string mark;  // the line after it, empty for a complete run
    SpanCost cost;
    // What a watched run adds (--trace, --presentation); none without.
    std::optional<RunTrace> trace;
    Conditions presentation;
};

// The run just over, from its tick readings, what its span cost and the
// layer's record.
RunResult finish_run(std::int32_t start_ticks, std::int32_t end_ticks, const Span& span);

// Its rates and completeness, for the summary.
std::vector<RunRate> rates_of(const std::vector<RunResult>& runs);

// The record's text, one line: the runs, their summary, the program and
// what `ws` is, and the conditions, with what the window system told of
// itself (`window_system`, `machine`: its read_conditions) and the session
// and the time read now. Every string in it is valid JSON whatever bytes
// the system gave (invalid UTF-8 is replaced).
std::string record_text(const std::vector<RunResult>& runs, const Summary& summary, const WindowSystem& ws,
                        const Conditions& window_system, const Conditions& machine);

// One run's result line on standard output, and its mark after it where
// there is one.
void print_run(const RunResult& run);

// The last line of --print: "median: avg-FPS =  X FPS; " and the summary.
void print_summary(const Summary& summary);

// The box's text: the result line, or where --runs was given, the
// median's with the summary under it.
std::string box_text(bool runs_given, const std::vector<RunResult>& runs, const Summary& summary);
