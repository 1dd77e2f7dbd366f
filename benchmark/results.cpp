// The results and the record (see results.h).
#include "results.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "record/format.h"
#include "result.h"
#include "version.h"
#include "workload/workload.h"

namespace {

using Json = nlohmann::ordered_json;

// JSON has no infinity: a run that took no time has no rate.
Json rate_value(double rate) { return std::isfinite(rate) ? Json(rate) : Json(nullptr); }

Json run_value(const RunResult& run) {
    const RunOutcome& o = run.outcome;
    Json value = {{"rate", rate_value(run.rate)},
                  {"elapsed_ms", run.elapsed_ms},
                  {"result", run.text},
                  {"complete", o.complete},
                  {"frames_drawn", o.frames_drawn},
                  {"stop_frame", o.complete ? Json(nullptr) : Json(o.stop_frame)},
                  {"reason", o.complete ? Json(nullptr) : Json(o.reason)}};
    add_span_fields(run.cost, value);
    // Only a watched run has these: a plain run's record stays as it was.
    if (run.trace) value["trace"] = trace_value(*run.trace);
    if (!run.presentation.is_null()) value["presentation"] = run.presentation;
    return value;
}

Json summary_value(const Summary& s) {
    Json interval = nullptr;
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
            {"interval_note", s.interval ? Json(nullptr) : Json(s.interval_note)}};
}

// The conditions as the record gives them: the window system's and the
// machine's as the backend read them, the desktop session as the session
// manager told its programs, and the time.
Json conditions_value(const Conditions& window_system, const Conditions& machine) {
    char utc[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* t = std::gmtime(&now)) std::strftime(utc, sizeof utc, "%Y-%m-%dT%H:%M:%SZ", t);
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value ? Json(value) : Json(nullptr);
    };
    const Json session = {{"desktop", variable("XDG_CURRENT_DESKTOP")}, {"type", variable("XDG_SESSION_TYPE")}};
    return {{"window_system", window_system}, {"machine", machine}, {"session", session}, {"time_utc", utc}};
}

}  // namespace

RunResult finish_run(std::int32_t start_ticks, std::int32_t end_ticks, const Span& span) {
    const double rate = frame_rate(start_ticks, end_ticks);
    return {rate, elapsed_ms(start_ticks, end_ticks), result_text(rate), run_outcome(), run_mark(), span_cost(span), {}, nullptr};
}

std::vector<RunRate> rates_of(const std::vector<RunResult>& runs) {
    std::vector<RunRate> rates;
    for (const RunResult& run : runs) rates.push_back({run.rate, run.outcome.complete});
    return rates;
}

std::string record_text(const std::vector<RunResult>& runs, const Summary& summary, const WindowSystem& ws,
                        const Conditions& window_system, const Conditions& machine) {
    Json all_runs = Json::array();
    for (const RunResult& run : runs) all_runs.push_back(run_value(run));
    Json program = {{"version", program_version},
                    {"commit", program_commit},
                    {"build", ws.build.text},
                    {"has_box", ws.has_box.value},
                    {"has_screen", ws.has_screen.value},
                    {"has_window_manager", ws.has_window_manager.value}};
    if (ws.x11_client) program["x11_client"] = ws.x11_client;
    const Json record = {
        {"format", record_format},
        {"format_version", record_format_version},
        {"program", program},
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
        {"conditions", conditions_value(window_system, machine)}};
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void print_run(const RunResult& run) {
    std::printf("%s\n", run.text.c_str());
    if (!run.mark.empty()) std::printf("%s\n", run.mark.c_str());
    std::fflush(stdout);
}

void print_summary(const Summary& summary) {
    std::printf("median: %s; %s\n", result_text(summary.median).c_str(), summary_line(summary).c_str());
    std::fflush(stdout);
}

std::string box_text(bool runs_given, const std::vector<RunResult>& runs, const Summary& summary) {
    if (!runs_given) return runs.back().text;
    return result_text(summary.median) + "\n" + summary_line(summary);
}
