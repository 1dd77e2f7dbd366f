// The layer's side of each operation: what every backend needs, then the
// chosen backend's table. Inside the timed span the layer adds one thing,
// the count of frames handed over; there the frame loop made for the
// chosen table calls the backend directly (FrameOperations, platform.h).
#include "platform/platform.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/run_record.h"
#include "platform/window_systems.h"
#include "workload/workload.h"

namespace {

// The frame loop made for the chosen table: the run enters it once a run.
FrameLoop* frame_loop = nullptr;

#if defined(BOXBENCH_ONE_WINDOW_SYSTEM)
constexpr const WindowSystem* active = &build_window_system;
bool chosen = false;
void keep(const Candidate* candidate) {
    frame_loop = candidate->frame_loop;
    chosen = true;
}
#else
// Set once, before any other operation. A copy, not a pointer: each call
// outside the frames then loads its function straight from here. A table
// has no empty state (window_system.h), so the copy waits in an optional.
std::optional<WindowSystem> active;
bool chosen = false;
void keep(const Candidate* candidate) {
    active.emplace(*candidate->table);
    frame_loop = candidate->frame_loop;
    chosen = true;
}
#endif

// The machine's ceiling, once measured (measure_ceiling); null until then.
Conditions ceiling = nullptr;

}  // namespace

std::string window_system_names() { return candidate_names(); }

bool is_window_system(const std::string& name) { return is_candidate(name); }

bool choose_window_system(const std::string& named, std::string& why) {
    const Candidate* candidate = pick_window_system(named, why);
    if (candidate) keep(candidate);
    return candidate != nullptr;
}

void start_platform() {
    if (!chosen) {
        std::string why;
        keep(pick_window_system("", why));
    }
    active->start_platform();
}

void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style) {
    active->open_window(number, x, y, width, height, title, style);
}

std::int32_t read_ticks() {
    std::int32_t ticks = 0;
    note_tick_reading(active->read_ticks(ticks));
    return ticks;
}

int dispatch_event() { return active->dispatch_event(); }

void begin_drawing(int number) { active->begin_drawing(number); }

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    active->fill_box(x, y, width, height, colour);
}

void end_drawing() { frames.handed_over += active->end_drawing(); }

void run_frame_loop(std::int32_t count) { frame_loop(count); }

void close_window(int number) { active->close_window(number); }

void show_message(const char* title, const char* text) {
    const std::string mark = result_mark();
    const std::string full = mark.empty() ? std::string(text) : std::string(text) + "\n" + mark;
    // Nothing on screen showed the result, or nobody saw it go: keep it.
    if (!active->show_message(title, full.c_str())) active->write_error(text);
    if (!mark.empty()) active->write_error(mark.c_str());
}

void measure_ceiling() {
    const Candidate* memory = ceiling_candidate();
    std::string why;
    if (!memory || memory->probe(why) != Probed::ready) return;
    // The memory backend's own table and loop, whatever the run's window
    // system: its windows are its own buffers, apart from the run's.
    const WindowSystem& table = *memory->table;
    table.start_platform();
    table.open_window(0, 0, 0, workload::width, workload::height, "", WindowStyle::popup_centred);
    std::int32_t start = 0, end = 0;
    // Its processor time too: where other work shares the processor the
    // ticks count its waits, and the same machine would seem slower.
    const std::clock_t processor_start = std::clock();
    table.read_ticks(start);
    memory->frame_loop(workload::boxes);
    table.read_ticks(end);
    const std::clock_t processor_end = std::clock();
    table.close_window(0);
    const double ms = static_cast<double>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
    const double processor_ms = processor_start == std::clock_t(-1) || processor_end == std::clock_t(-1)
                                    ? 0
                                    : static_cast<double>(processor_end - processor_start) * 1000.0 / CLOCKS_PER_SEC;
    const auto rate = [](double spent) {
        return spent > 0 ? Conditions(workload::counted_frames * 1000.0 / spent) : Conditions(nullptr);
    };
    ceiling = {{"rate", rate(ms)}, {"elapsed_ms", ms}, {"processor_rate", rate(processor_ms)},
               {"processor_ms", processor_ms}};
}

Conditions read_conditions() {
    Conditions window_system = {{"name", active->name.text}};
    Conditions machine = Conditions::object();
    active->read_conditions(window_system, machine);
    if (!ceiling.is_null()) machine["ceiling"] = ceiling;
    char utc[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* t = std::gmtime(&now)) std::strftime(utc, sizeof utc, "%Y-%m-%dT%H:%M:%SZ", t);
    // The desktop session as the session manager told its programs.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value ? Conditions(value) : Conditions(nullptr);
    };
    const Conditions session = {{"desktop", variable("XDG_CURRENT_DESKTOP")}, {"type", variable("XDG_SESSION_TYPE")}};
    return {{"window_system", window_system}, {"machine", machine}, {"session", session}, {"time_utc", utc}};
}

const char* window_system_build() { return active->build.text; }

void report_error(const char* line) { active->write_error(line); }

void end_platform(int exit_code) {
    for (int number = 0; number < max_windows; ++number) active->close_window(number);
    const std::string report = failure_report(active->name.text);
    if (!report.empty()) active->write_error(report.c_str());
    active->end_platform(exit_code);
    std::exit(exit_code);  // every backend's end_platform ends the process; this only tells the compiler
}
