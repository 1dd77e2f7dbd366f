// The whole program on a sixth backend that draws nothing: a table filled
// with do-nothing operations, here in the tests alone, and the run made for
// it as main.cpp makes it for every candidate. What the run, its record and
// the readers of records need of a backend they get from the table, so
// this one runs through all of them without an edit anywhere else
// (null_backend_test.py drives it and them from outside).
//   null_backend [boxbench's options]
// Its clock moves one second between a run's two readings, so that every
// run's rate is the workload's counted frames. With NULL_BACKEND_SHOWS=no
// in the environment the table says it shows nothing (no screen, no window
// manager), else that it has both; it has no box either way.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "benchmark/command_line.h"
#include "benchmark/run.h"
#include "platform/window_system.h"

namespace nothing {

std::int32_t clock_ms = 0;

void start_platform() {}
void open_window(int, int, int, int, int, const char*, WindowStyle) {}
bool read_ticks(std::int32_t& ticks, std::int64_t& ns) {
    ticks = clock_ms;
    ns = std::int64_t{clock_ms} * 1000000;
    clock_ms += 1000;
    return true;
}
void read_processor_times(ProcessorTimes& times) { times = ProcessorTimes{}; }
int dispatch_event() { return event_none; }
void begin_drawing(int) {}
void fill_box(int, int, int, int, std::uint32_t) {}
bool end_drawing() { return true; }
void close_window(int) {}
// No box: the run then gives the result on standard error, as every
// backend whose box could not be shown does.
bool show_message(const char*, const char*) { return false; }
// What every record's machine has (docs/record.schema.json), none of it
// known here; of the window system, a field no reader has words for.
void read_conditions(Conditions& window_system, Conditions& machine) {
    window_system["drawn_by"] = "nobody";
    for (const char* field : {"cpu_model", "cpu_count", "os", "kernel"}) machine[field] = nullptr;
}
void read_presentation(Conditions& presentation) { presentation["available"] = false; }
void write_error(const char* line) { std::fprintf(stderr, "%s\n", line); }
void end_platform(int exit_code, const char*) {
    std::fflush(stdout);
    std::exit(exit_code);
}

constexpr WindowSystem table(bool shows) {
    return {
        .name = "nothing",
        .build = "null",
        .has_box = false,
        .has_screen = shows,
        .has_window_manager = shows,
        .start_platform = start_platform,
        .open_window = open_window,
        .read_ticks = read_ticks,
        .read_processor_times = read_processor_times,
        .dispatch_event = dispatch_event,
        .begin_drawing = begin_drawing,
        .fill_box = fill_box,
        .end_drawing = end_drawing,
        .end_presented_drawing = end_drawing,
        .close_window = close_window,
        .show_message = show_message,
        .read_conditions = read_conditions,
        .read_presentation = read_presentation,
        .write_error = write_error,
        .end_platform = end_platform,
    };
}

inline constexpr WindowSystem shown = table(true);
inline constexpr WindowSystem hidden = table(false);

}  // namespace nothing

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    const char* shows = std::getenv("NULL_BACKEND_SHOWS");
    if (shows && std::strcmp(shows, "no") == 0) run<nothing::hidden>(options);
    run<nothing::shown>(options);
}
