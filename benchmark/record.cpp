// The record (see record.h).
#include "record.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "record/format.h"
#include "result.h"
#include "version.h"
#include "workload/workload.h"

namespace {

// JSON has no infinity: a run that took no time has no rate.
Conditions rate_value(double rate) { return std::isfinite(rate) ? Conditions(rate) : Conditions(nullptr); }

Conditions run_value(const RunResult& run) {
    const RunOutcome& o = run.outcome;
    return {{"rate", rate_value(run.rate)},
            {"elapsed_ms", run.elapsed_ms},
            {"result", run.text},
            {"complete", o.complete},
            {"frames_drawn", o.frames_drawn},
            {"stop_frame", o.complete ? Conditions(nullptr) : Conditions(o.stop_frame)},
            {"reason", o.complete ? Conditions(nullptr) : Conditions(o.reason)}};
}

Conditions summary_value(const Summary& s) {
    Conditions interval = nullptr;
    if (s.interval)
        interval = {{"confidence", s.interval->confidence},
                    {"low", s.interval->low},
                    {"high", s.interval->high},
                    {"method", "order statistics"}};
    return {{"runs", s.runs},
            {"complete_runs", s.complete_runs},
            {"over", s.over_complete_runs ? "complete runs" : "all runs"},
            {"median", rate_value(s.median)},
            {"lowest", rate_value(s.lowest)},
            {"highest", rate_value(s.highest)},
            {"interval", interval},
            {"interval_note", s.interval ? Conditions(nullptr) : Conditions(s.interval_note)}};
}

}  // namespace

RunResult finish_run(std::int32_t start_ticks, std::int32_t end_ticks) {
    const double rate = frame_rate(start_ticks, end_ticks);
    return {rate, elapsed_ms(start_ticks, end_ticks), result_text(rate), run_outcome(), run_mark()};
}

std::vector<RunRate> rates_of(const std::vector<RunResult>& runs) {
    std::vector<RunRate> rates;
    for (const RunResult& run : runs) rates.push_back({run.rate, run.outcome.complete});
    return rates;
}

std::string record_text(const std::vector<RunResult>& runs, const Summary& summary) {
    Conditions all_runs = Conditions::array();
    for (const RunResult& run : runs) all_runs.push_back(run_value(run));
    const Conditions record = {
        {"format", record_format},
        {"format_version", record_format_version},
        {"program", {{"version", program_version}, {"commit", program_commit}, {"build", window_system_build()}}},
        {"workload",
         {{"version", workload::version},
          {"boxes", workload::boxes},
          {"counted", workload::counted_frames},
          {"generator", workload::generator},
          {"seed", workload::seed},
          {"width", workload::width},
          {"height", workload::height}}},
        {"runs", all_runs},
        {"summary", summary_value(summary)},
        {"conditions", read_conditions()}};
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
