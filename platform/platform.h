// The thin layer between the benchmark run and the window system.
//
// Two faces. The run calls the operations below; platform.cpp defines
// them, each doing what every backend needs (the frame count, the tick
// readings' record, the mark on a result, the standard-error fallback)
// and handing the call to the chosen backend's table. What each operation
// does is the contract of platform/window_system.h, written there once;
// here only what the layer adds. platform/window_systems.h lists the
// backends of this build and chooses one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/run_record.h"
#include "platform/window_system.h"

// --- The window system of the run (platform/window_systems.h) ---

// This build's window systems, "wayland, x11, memory": what
// --window-system takes, in the order tried when none is named.
std::string window_system_names();
bool is_window_system(const std::string& name);

// Chooses the window system for the run: `named` alone when it is not
// empty, else the first that answers, as start_platform() does by itself.
// False, with `why` in a few words, when the one named cannot start here.
bool choose_window_system(const std::string& named, std::string& why);

// --- The run's operations (platform.cpp), each its namesake in the table ---

// Starts the window system chosen above, choosing first where nothing was.
void start_platform();

void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style);

// The reading alone; the layer notes whether its barrier completed. The
// first reading opens the run's timed span, the second closes it.
std::int32_t read_ticks();

int dispatch_event();
void begin_drawing(int number);
void fill_box(int x, int y, int width, int height, std::uint32_t colour);

// The layer counts the frame when the backend says it reached a window
// ready to draw.
void end_drawing();

// --- The frames: the same operations, bound to one table when compiled ---

// What a frame calls, for a backend's table known when the frame is
// compiled: each a direct call into that backend, nothing between. The
// run's frame loop (benchmark/frames.h) is made once for each table this
// way, and the one of the chosen window system runs (below); what the
// layer adds to a frame is the count of frames handed over, one addition.
template <const WindowSystem& system>
struct FrameOperations {
    static int dispatch_event() { return system.dispatch_event(); }
    static void begin_drawing(int number) { system.begin_drawing(number); }
    static void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
        system.fill_box(x, y, width, height, colour);
    }
    static void end_drawing() { frames.handed_over += system.end_drawing(); }
};

// Runs the frame loop made for the chosen window system's table: the first
// `count` of the workload's frames on window 0 (platform/window_systems.h).
void run_frame_loop(std::int32_t count);

void close_window(int number);

// Unless every frame of the timed span reached a window, the line that says
// so (run_record.h) follows `text` in the box, in its copy and on standard
// error. Where no box was shown and dismissed, `text` goes to standard
// error too.
void show_message(const char* title, const char* text);

// The line that follows the result unless every frame of the timed span
// reached a window ready to draw and both tick readings completed (see
// run_record.h); empty for a complete run. After several runs, one line
// for each run that was marked, "boxbench: run K of N: ...".
std::string result_mark();

// --- Several runs in one process (--runs) ---

// Starts the record of a run, before its window is opened: the frame
// count, the tick readings and where drawing stopped start again; the
// failures stay for the report at the end. A process that never calls it
// makes one run.
void begin_run();

// How the run since begin_run() went, as its mark tells it.
struct RunOutcome {
    bool complete;
    std::int32_t frames_drawn;  // handed over on a window ready to draw
    std::int32_t stop_frame;    // the first frame that did not reach a window; 0 when complete
    std::string reason;         // why, in the mark's words; empty when complete
};
RunOutcome run_outcome();

// The mark of the run since begin_run() alone, empty when it is complete.
std::string run_mark();

// --- The conditions of a run, for its record (--json) ---

// The machine's ceiling: the workload's frames drawn once into memory by
// the memory backend, where this build has it (else nothing), so that a
// record says how fast its machine fills boxes with no window system at
// all. Called before the first run, outside every timed span; the record's
// machine then holds it as "ceiling", the result lines never.
void measure_ceiling();

// What a record says about where it was measured, read from the system
// only when a record is asked for, once the runs are over:
//   {"window_system": {"name": ..., what this window system tells},
//    "machine": {"cpu_model", "cpu_count", "os", "kernel", and on Linux
//                and under Wine the processor's vendor, family, model and
//                stepping, "memory_bytes", the hypervisor, and on Linux
//                "cpu_governor", "on_battery", "gpus", "ceiling"},
//    "session": {"desktop": XDG_CURRENT_DESKTOP, "type": XDG_SESSION_TYPE},
//    "time_utc": "2026-12-14T18:03:37Z"}
// What cannot be read is null. docs/record.schema.json has every field.
Conditions read_conditions();

// The build the record names: the chosen window system's name.
const char* window_system_build();

// Writes one line (no line break in it) to standard error, or where this
// system keeps what would go there.
void report_error(const char* line);

// Closes every window still open, reports the failures, releases the
// services and ends the process with `exit_code`.
[[noreturn]] void end_platform(int exit_code = 0);
