// The outcome of a run (see outcome.h). The texts live in static storage so
// that recording allocates nothing, wherever in the frames it happens.
#include "platform/outcome.h"

#include <cstdio>
#include <vector>

#include "platform/window_system.h"
#include "workload/workload.h"

FrameCount frames;

namespace {

long failure_count = 0;
char first_failure[512];
char last_failure[512];
// The last failure when the closing tick reading was taken.
char span_failure[512];

int tick_readings = 0;

bool stopped = false;
std::int32_t stopped_at = 0;
char stopped_reason[512];

// The marks of the runs before this one, empty for a complete run.
std::vector<std::string> earlier_marks;
bool run_begun = false;

// Why the run since begin_run() is not complete, or nullptr when it is.
const char* incompleteness() {
    const bool complete = tick_readings == 2 && !stopped && frames.handed_over == workload::boxes;
    if (complete) return nullptr;
    // Where no frame reached a window, what went wrong with the window says
    // more than what went wrong after it.
    const char* failure = span_failure[0] ? span_failure : nullptr;
    const char* stop = stopped ? stopped_reason : nullptr;
    const char* why = tick_readings < 2         ? "the run's clock was not read twice"
                      : frames.handed_over == 0 ? (failure ? failure : stop)
                                                : (stop ? stop : failure);
    return why ? why : "no window was open to draw on";
}

}  // namespace

void record_failure(const char* what) {
    if (failure_count++ == 0) std::snprintf(first_failure, sizeof first_failure, "%s", what);
    std::snprintf(last_failure, sizeof last_failure, "%s", what);
}

void record_drawing_stopped(const char* why) {
    if (tick_readings >= 2 || stopped) return;
    stopped = true;
    stopped_at = frames.handed_over + 1;
    std::snprintf(stopped_reason, sizeof stopped_reason, "%s", why);
}

void note_tick_reading(bool completed) {
    if (tick_readings >= 2) return;
    // The backend says why where it can; this stands in where it did not.
    if (!completed) record_drawing_stopped("the drawing was not finished when the clock was read");
    if (++tick_readings == 1) frames = FrameCount{};
    if (tick_readings == 2) std::snprintf(span_failure, sizeof span_failure, "%s", last_failure);
}

void begin_run() {
    if (run_begun) earlier_marks.push_back(run_mark());
    run_begun = true;
    frames = FrameCount{};
    tick_readings = 0;
    stopped = false;
    stopped_at = 0;
    // The last failure stays: one from the start (no display) is every
    // run's reason.
    stopped_reason[0] = span_failure[0] = '\0';
}

RunOutcome run_outcome() {
    const char* why = incompleteness();
    if (!why) return {true, frames.handed_over, 0, std::string()};
    // Without a word from the backend, the frames stopped reaching the
    // window after the last that did.
    const std::int32_t at = frames.handed_over == 0 ? 1 : stopped ? stopped_at : frames.handed_over + 1;
    return {false, frames.handed_over, at, why};
}

std::string run_mark() {
    const RunOutcome outcome = run_outcome();
    if (outcome.complete) return std::string();
    const std::string tail = outcome.reason + "; the rate above is not a measurement";
    if (outcome.frames_drawn == 0) return "boxbench: nothing was drawn: " + tail;
    return "boxbench: drawing stopped at frame " + std::to_string(outcome.stop_frame) + " of " +
           std::to_string(workload::boxes) + ": " + tail;
}

std::string result_mark() {
    if (earlier_marks.empty()) return run_mark();
    // Several runs: one line for each that was marked, saying which.
    std::vector<std::string> marks = earlier_marks;
    marks.push_back(run_mark());
    const std::string of = " of " + std::to_string(marks.size()) + ": ";
    std::string lines;
    for (std::size_t run = 0; run < marks.size(); ++run) {
        if (marks[run].empty()) continue;
        if (!lines.empty()) lines += '\n';
        lines += "boxbench: run " + std::to_string(run + 1) + of + marks[run].substr(std::string("boxbench: ").size());
    }
    return lines;
}

std::string failure_report(const char* system_name) {
    if (failure_count == 0) return std::string();
    char line[700];
    std::snprintf(line, sizeof line, "boxbench: %ld %s failure%s, the first: %s", failure_count, system_name,
                  failure_count == 1 ? "" : "s", first_failure);
    return line;
}
