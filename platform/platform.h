// The thin layer between the benchmark run and the window system.
//
// Two faces. The run calls the operations below by the names it gives
// them (open_window, fill_box, ...); platform.cpp defines them, each doing
// what every backend needs (the frame count, the tick readings' record,
// the mark on a result, the standard-error fallback) and handing the call
// to the backend's table. Every backend fills one WindowSystem table, the
// contract at the end of this file: platform/x11/, platform/wayland/,
// platform/win32/ and platform/web/, each in its window_system.h, by
// member name. platform/window_systems.h chooses the table. Nothing here
// exposes a window-system type: windows are small numbers chosen by the
// caller, colours are 0x00BBGGRR integers.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

// How a window is framed. Popup: no caption, no frame, no system menu,
// centred on the primary screen (the requested position is ignored).
enum class WindowStyle { popup_centred };

// What dispatch_event() handled. The run ignores these; they exist so the
// layer can be tested and so a close request is visibly turned into an event.
enum EventCode : int {
    event_none = 0,   // nothing was pending
    event_close = 1,  // the window manager asked a window to close
    event_input = 2,  // a key, button or pointer event
    event_other = 3,  // anything else (exposure, configuration, protocol)
};

// Windows are numbered 0 to max_windows - 1.
constexpr int max_windows = 8;

// The frames of one run, frame 1 to 50001.
constexpr std::int32_t frames_per_run = 50001;

// --- The run's operations (platform.cpp) ---

// Starts the window, drawing and message services. Never fails: without a
// display every later operation still runs, drawing nothing.
void start_platform();

// Opens and shows window `number` with a client area of width x height
// (clamped to the primary screen), returning once it is on screen or a short
// bounded wait has passed. Without a display nothing happens.
void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style);

// Milliseconds from a monotonic counter, wrapping at 2^32. Every drawing
// request made before the call is finished when it returns; the wait for
// that depends on nothing the screen shows, so a covered or hidden window
// is timed as a shown one. The first reading opens the run's timed span,
// the second closes it.
std::int32_t read_ticks();

// Handles at most one pending event without waiting.
int dispatch_event();

// Opens a drawing context on window `number` with black pen, brush and front
// colour; ends any context still open. A missing window gives an empty one.
void begin_drawing(int number);

// Fills [x, x + width) x [y, y + height) of the current context's window,
// outline and interior in `colour`, clipped to the window.
void fill_box(int x, int y, int width, int height, std::uint32_t colour);

// Hands the context's drawing to the window system and releases it.
void end_drawing();

// Destroys window `number`; does nothing if it is not open.
void close_window(int number);

// Shows a modal box with one OK button and blocks until it is dismissed.
// Unless every frame of the timed span reached a window, the line that says
// so (run_record.h) follows `text` in the box, in its copy and on standard
// error. Where no box can be shown, `text` goes to standard error too.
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

// What a record says about where it was measured, read from the system
// only when a record is asked for, once the runs are over:
//   {"window_system": {"name": ..., what this window system tells},
//    "machine": {"cpu_model", "cpu_count", "os", "kernel"},
//    "time_utc": "2026-12-14T18:03:37Z"}
// What cannot be read is null. docs/record.schema.json has every field.
using Conditions = nlohmann::ordered_json;
Conditions read_conditions();

// The build the record names: "x11" or "wayland" (whichever the Linux
// program chose at start), "win32", "web".
const char* window_system_build();

// Writes one line (no line break in it) to standard error, or where this
// system keeps what would go there.
void report_error(const char* line);

// Closes every window still open, reports the failures, releases the
// services and ends the process with `exit_code`.
[[noreturn]] void end_platform(int exit_code = 0);

// --- Portable pieces the run and the tests use (ranrot.cpp, format.cpp) ---

// Resets the generator; the draws that follow form one fixed sequence.
void seed_random(std::int32_t seed);

// A draw in [0, bound], both ends included.
std::int32_t draw_random(std::int32_t bound);

// red + 256 * green + 65536 * blue: red in the low byte, the top byte 0.
constexpr std::uint32_t compose_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return static_cast<std::uint32_t>(red) + 256u * static_cast<std::uint32_t>(green) +
           65536u * static_cast<std::uint32_t>(blue);
}

// The value widened to double, in fixed-point notation with `digits` digits
// after the point, as printf's %.*f writes it.
std::string format_number(float value, int digits);

// --- The contract of a backend ---

// One window system's operations. A backend defines one constant table in
// its own namespace, filled by member name (`.fill_box = fill_box,`), and
// declares its functions with the types named here (`FillBox fill_box;`),
// so a missing, misspelt or mistyped operation fails to compile. What a
// backend must do beyond the run's description above is said here; what
// goes wrong it only reports (run_record.h): the layer decides what the
// result carries.
struct WindowSystem {
    // The window system's name in the failure report: "X11", "Wayland".
    const char* name;

    // Its name in a record's "build": "x11", "wayland", "win32", "web".
    const char* build;

    using StartPlatform = void();
    StartPlatform* start_platform;

    using OpenWindow = void(int number, int x, int y, int width, int height, const char* title, WindowStyle style);
    OpenWindow* open_window;

    // Finishes every drawing request made so far (the barrier), then reads
    // the clock into `ticks`. False when the barrier could not complete
    // within its bound: the reading then does not close a measurement.
    using ReadTicks = bool(std::int32_t& ticks);
    ReadTicks* read_ticks;

    using DispatchEvent = int();
    DispatchEvent* dispatch_event;

    using BeginDrawing = void(int number);
    BeginDrawing* begin_drawing;

    using FillBox = void(int x, int y, int width, int height, std::uint32_t colour);
    FillBox* fill_box;

    // True when the context was on a window ready to draw and its drawing
    // has been handed to the window system: only such frames count.
    using EndDrawing = bool();
    EndDrawing* end_drawing;

    using CloseWindow = void(int number);
    CloseWindow* close_window;

    // Shows the box with `text` as it stands (the layer has added any
    // mark); true when it was shown and then dismissed.
    using ShowMessage = bool(const char* title, const char* text);
    ShowMessage* show_message;

    // Fills the record's "window_system" and "machine" objects (see
    // read_conditions() above), each field read from the system or null;
    // nothing here may fail the run or end the process.
    using ReadConditions = void(Conditions& window_system, Conditions& machine);
    ReadConditions* read_conditions;

    // Writes one line to standard error, or where this system keeps it
    // (the browser's console); `line` has no line break.
    using WriteError = void(const char* line);
    WriteError* write_error;

    // Releases the services (the windows are closed already) and ends the
    // process with `exit_code`, or the page's program for good. Never
    // returns.
    using EndPlatform = void(int exit_code);
    EndPlatform* end_platform;
};

