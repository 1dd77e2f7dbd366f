// The run, from the window system's start to its end, made once for each
// backend's table (`ws`, known when this is compiled): main.cpp picks the
// table and calls run<ws>(). Every call into the backend is a direct one;
// what every backend needs (the tick readings noted, the frames handed
// over, the mark, the failure report) is the layer's, platform/outcome.h.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.h"
#include "frames.h"
#include "platform/outcome.h"
#include "platform/window_system.h"
#include "platform/window_systems.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "result.h"
#include "results.h"
#include "run_state.h"
#include "record/summary.h"
#include "workload/workload.h"

// A tick reading, its barrier noted: the first opens the timed span, the
// second closes it. The same moment in nanoseconds goes into `ns`.
template <const WindowSystem& ws>
std::int32_t tick_reading(std::int64_t& ns) {
    std::int32_t ticks = 0;
    note_tick_reading(ws.read_ticks(ticks, ns));
    return ticks;
}

// The result in the box with the mark under it, the mark on standard
// error too; the result there as well where no box showed it, or nobody
// saw it go.
template <const WindowSystem& ws>
void show_result(const std::string& text) {
    const std::string mark = result_mark();
    const std::string shown = mark.empty() ? text : text + "\n" + mark;
    if (!ws.show_message("Benchgmark-Ergebnis", shown.c_str())) ws.write_error(text.c_str());
    if (!mark.empty()) ws.write_error(mark.c_str());
}

// Closes every window still open, reports the failures, releases the
// window system and ends the process with `status`.
template <const WindowSystem& ws>
[[noreturn]] void end_run(int status) {
    for (int number = 0; number < max_windows; ++number) ws.close_window(number);
    const std::string report = failure_report(ws.name.text);
    if (!report.empty()) ws.write_error(report.c_str());
    ws.end_platform(status, result_mark().c_str());
    std::exit(status);  // every backend's end_platform ends the process; this only tells the compiler
}

// The workload's frames drawn once on `m`, a window system with no screen,
// untimed by the run: its rate is the machine's ceiling. Its windows are
// its own buffers, apart from the run's.
template <const WindowSystem& m>
Conditions ceiling_on() {
    m.start_platform();
    m.open_window(0, 0, 0, workload::width, workload::height, "", WindowStyle::popup_centred);
    std::int32_t start = 0, end = 0;
    std::int64_t start_ns = -1, end_ns = -1;
    // Its processor time too: where other work shares the processor the
    // ticks count its waits, and the same machine would seem slower.
    const std::clock_t processor_start = std::clock();
    m.read_ticks(start, start_ns);
    draw_workload<m>(workload::boxes);
    m.read_ticks(end, end_ns);
    const std::clock_t processor_end = std::clock();
    m.close_window(0);
    const double ms = elapsed_ms(start, end);
    const double processor_ms = processor_start == std::clock_t(-1) || processor_end == std::clock_t(-1)
                                    ? 0
                                    : static_cast<double>(processor_end - processor_start) * 1000.0 / CLOCKS_PER_SEC;
    const auto rate = [](double spent) {
        return spent > 0 ? Conditions(workload::counted_frames * 1000.0 / spent) : Conditions(nullptr);
    };
    const bool timed = start_ns >= 0 && end_ns >= start_ns;
    return {{"rate", rate(ms)}, {"elapsed_ms", ms}, {"processor_rate", rate(processor_ms)},
            {"processor_ms", processor_ms}, {"elapsed_ns", timed ? Conditions(end_ns - start_ns) : Conditions(nullptr)}};
}

// The machine's ceiling for the record, where this build has a window
// system with no screen (memory); null where it has none. Measured before
// the first run, outside every timed span; the result lines never show it.
template <std::size_t ceiling = ceiling_candidate>
Conditions measure_ceiling() {
    if constexpr (ceiling == candidate_count) {
        return nullptr;
    } else {
        std::string why;
        if (candidates[ceiling].probe(why) != Probed::ready) return nullptr;
        return ceiling_on<*candidates[ceiling].table>();
    }
}

// The record of the runs, with the conditions read from the system now,
// once the runs are over, and the machine's ceiling where it was measured.
template <const WindowSystem& ws>
std::string record_of(const std::vector<RunResult>& runs, const Summary& summary, const Conditions& ceiling) {
    Conditions window_system = {{"name", ws.name.text}};
    Conditions machine = Conditions::object();
    ws.read_conditions(window_system, machine);
    if (!ceiling.is_null()) machine["ceiling"] = ceiling;
    return record_text(runs, summary, ws, window_system, machine);
}

// The timed frames of one run, in the loop its options ask for: the plain
// one (run_frames) unless the run is watched.
template <const WindowSystem& ws>
void timed_frames(const Options& options, TraceReadings& readings) {
    if (options.trace && options.presentation)
        run_watched_frames<ws, true, true>(readings);
    else if (options.trace)
        run_watched_frames<ws, true, false>(readings);
    else if (options.presentation)
        run_watched_frames<ws, false, true>(readings);
    else
        run_frames<ws>();
}

// What the window system told of the run's frames (--presentation), once
// its span is closed and while its window is still open; null without.
template <const WindowSystem& ws>
Conditions presentation_of(const Options& options) {
    if (!options.presentation) return nullptr;
    Conditions presentation = Conditions::object();
    ws.read_presentation(presentation);
    return presentation;
}

template <const WindowSystem& ws>
[[noreturn]] void run(const Options& options) {
    std::vector<RunResult> runs;
    runs.reserve(options.runs);
    // Taken here, before any tick reading, so that the frames write into
    // memory that is already theirs.
    TraceReadings readings;
    if (options.trace) readings.ns.assign(trace_readings, 0);

    ws.start_platform();
    // Where the machine stands, for the record alone, before any run.
    const Conditions ceiling = options.record_path.empty() ? Conditions(nullptr) : measure_ceiling<>();
    for (int run = 0; run < options.runs; ++run) {
        begin_run();
        ws.open_window(0, 0, 0, workload::width, workload::height, "Vindarel", WindowStyle::popup_centred);

        // Who spent the span's time is read around its readings, outside
        // the frames.
        Span span;
        ws.read_processor_times(span.before);
        start_ticks = tick_reading<ws>(span.start_ns);
        timed_frames<ws>(options, readings);
        end_ticks = tick_reading<ws>(span.end_ns);
        ws.read_processor_times(span.after);

        Conditions presentation = presentation_of<ws>(options);

        ws.close_window(0);
        runs.push_back(finish_run(start_ticks, end_ticks, span));
        if (options.trace) runs.back().trace = trace_of(readings);
        runs.back().presentation = std::move(presentation);
        if (options.print) print_run(runs.back());
    }
    const Summary summary = summarize(rates_of(runs));

    // The record is written once the runs are over, whole or not at all;
    // the result is given either way.
    bool recorded = true;
    if (!options.record_path.empty()) {
        std::string error;
        recorded = write_whole_file(options.record_path, record_of<ws>(runs, summary, ceiling), error);
        if (!recorded)
            ws.write_error(("boxbench: the record could not be written to \"" + printable(options.record_path, 200) +
                            "\": " + error).c_str());
    }

    if (options.print) {
        print_summary(summary);
        end_run<ws>(exit_status(options, runs, recorded));
    }
    show_result<ws>(box_text(options.runs_given, runs, summary));
    end_run<ws>(exit_status(options, runs, recorded));
}
