// The contract of a backend, written here once: the WindowSystem table
// that every backend fills, one line an operation on what it must do, the
// probe that finds it, and the two calls a backend makes to say what went
// wrong. The run calls a table's members directly (benchmark/run.h); the
// backends' headers and the docs point here rather than say it again.
//
// A backend declares its functions with the types named below
// (`WindowSystem::FillBox fill_box;` in its own namespace) and fills one
// constant table by member name (`.fill_box = fill_box,`). Every member but
// x11_client is of a type with no default, so a table that leaves one out,
// or fills one with nullptr, does not compile, on g++ and clang alike
// (tests/contract/ builds such tables and expects the build to fail).
// Nothing here exposes a window-system type: windows are small numbers
// chosen by the caller, colours are 0x00BBGGRR integers.
#pragma once

#include <cstddef>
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

// Processor time spent so far, in nanoseconds, -1 where unknown: the
// client's (this process) and its server's (read_processor_times below).
struct ProcessorTimes {
    std::int64_t client_ns = -1;
    std::int64_t server_ns = -1;
};

// What a record says about where it was measured (read_conditions below,
// docs/record.schema.json).
using Conditions = nlohmann::ordered_json;

// A member a table must fill: built only from a function of its type, so
// that leaving it out is an error, not a null pointer found at run time.
template <typename Function>
class Operation;

template <typename Result, typename... Arguments>
class Operation<Result(Arguments...)> {
public:
    // Not explicit: a table fills it by name, `.fill_box = fill_box,`.
    constexpr Operation(Result (*function)(Arguments...)) : function_(function) {}
    Operation(std::nullptr_t) = delete;

    Result operator()(Arguments... arguments) const { return function_(arguments...); }

private:
    Result (*function_)(Arguments...);
};

// A word a table must give, for the same reason.
struct Word {
    constexpr Word(const char* text) : text(text) {}
    Word(std::nullptr_t) = delete;
    const char* text;
};

// A yes or no a table must give: what the run, its record and the tools that
// read records ask of a window system instead of its name.
struct Fact {
    constexpr Fact(bool value) : value(value) {}
    template <typename Other>
    Fact(Other) = delete;  // only a bool: no pointer or number passes for one
    bool value;
};

// What a probe found where the environment points.
enum class Probed {
    ready,     // connected, the connection kept for the run
    absent,    // nothing there: passed over without a word unless named
    unusable,  // something answers but cannot show the run: said even when passed over
};

// A probe connects quietly and never records a failure: only the run of the
// window system it chooses does. `why` says what it found when not ready.
using Probe = Probed(std::string& why);

// What a backend reports, in the window system's own words where it has any;
// the layer keeps it (platform/outcome.h) and marks the run by its own count
// of the frames handed over, whether or not a backend said why.
//
// Something the run relies on failed: no display, a window that could not
// be made or was not configured in time, no device context. The first is
// kept for the report at the end, the last one before the closing tick
// reading as the reason where frames did not reach a window; nothing here
// allocates, and nothing stops the run.
void record_failure(const char* what);

// Frames were handed over but, from the frame being drawn on (the one
// after the last handed over), did not reach a window, for `why`: the
// connection was lost, another client destroyed the window, a barrier went
// unanswered. What the count cannot see. The first reason stays; nothing
// is recorded once the closing tick reading has been taken, since what
// goes wrong after the timed span does not touch the rate.
void record_drawing_stopped(const char* why);

struct WindowSystem {
    // Its name for people, in the failure report: "X11", "Wayland", "Win32", "browser".
    Word name;
    // Its name for scripts: what --window-system takes and a record's
    // program.build says: "x11", "wayland", "memory", "win32", "web".
    Word build;

    // What it offers, in a record's "program" (docs/record.schema.json): the
    // result in a box of its own (else on standard output), a screen the
    // window is shown on, a window manager or compositor between the window
    // and the screen. Nothing reads a backend's name to learn these.
    Fact has_box;
    Fact has_screen;
    Fact has_window_manager;
    // The X client library its frames go through, for a record's
    // "program.x11_client": the one member a table may leave out, since
    // only a backend that speaks X has one.
    const char* x11_client = nullptr;

    // Starts the services of the window system. Never fails: what is missing is recorded (record_failure) and
    // every later operation still runs, drawing nothing.
    using StartPlatform = void();
    Operation<StartPlatform> start_platform;

    // Opens window `number` with a client area of width x height, clamped to the primary screen, and returns
    // once it is on screen or a short bounded wait has passed.
    using OpenWindow = void(int number, int x, int y, int width, int height, const char* title, WindowStyle style);
    Operation<OpenWindow> open_window;

    // The barrier, then the clock: every drawing request made so far is finished, by a wait that is bounded
    // and depends on nothing the screen shows; then milliseconds from a monotonic counter wrapping at 2^32 go
    // into `ticks`, and the same moment in nanoseconds of a monotonic clock, as finely as the system gives
    // it, into `ns` (-1 where there is none). False when the barrier did not complete.
    using ReadTicks = bool(std::int32_t& ticks, std::int64_t& ns);
    Operation<ReadTicks> read_ticks;

    // The processor time, in nanoseconds, this process and the server at the other end of its connection
    // have spent so far, from the kernel's accounting: 0 for a server where there is none, -1 for what cannot
    // be known (a server on another machine or not readable). Read outside the frames only, never waits.
    using ReadProcessorTimes = void(ProcessorTimes& times);
    Operation<ReadProcessorTimes> read_processor_times;

    // Handles at most one pending event, the layer's queue (event_queue.h) first, and never waits; a close
    // request becomes event_close and never ends the run.
    using DispatchEvent = int();
    Operation<DispatchEvent> dispatch_event;

    // Opens a drawing context on window `number` with black pen, brush and front colour, ending any still
    // open; a missing window gives an empty context.
    using BeginDrawing = void(int number);
    Operation<BeginDrawing> begin_drawing;

    // Fills [x, x + width) x [y, y + height) of the context's window in `colour`, outline and interior,
    // clipped to the window; an empty box draws nothing.
    using FillBox = void(int x, int y, int width, int height, std::uint32_t colour);
    Operation<FillBox> fill_box;

    // Hands the context's drawing to the window system, never batched with the next frame's, and releases it;
    // true only when it was on a window ready to draw.
    using EndDrawing = bool();
    Operation<EndDrawing> end_drawing;

    // As end_drawing, and asks the window system to tell, in its own time, whether and when that drawing was
    // shown (only the frames of a run given --presentation call it); where it cannot tell, just end_drawing.
    Operation<EndDrawing> end_presented_drawing;

    // Destroys window `number`; nothing when it is not open.
    using CloseWindow = void(int number);
    Operation<CloseWindow> close_window;

    // Shows a modal box with `text` as it stands (the run has added any mark) and one OK button, and blocks
    // until it is dismissed; true only when it was shown and then dismissed.
    using ShowMessage = bool(const char* title, const char* text);
    Operation<ShowMessage> show_message;

    // Fills the record's "window_system" (its "name" is set) and "machine" objects, each field read from the
    // system or null; nothing here may fail the run or end the process.
    using ReadConditions = void(Conditions& window_system, Conditions& machine);
    Operation<ReadConditions> read_conditions;

    // Puts into `presentation` what the window system told of the drawings ended by end_presented_drawing
    // since the last call, after a bounded wait for what it has yet to tell; where it tells nothing, says so.
    // Called outside the timed span, with the window still open.
    using ReadPresentation = void(Conditions& presentation);
    Operation<ReadPresentation> read_presentation;

    // Writes one line, without a line break, to standard error or where this system keeps it (the browser's
    // console).
    using WriteError = void(const char* line);
    Operation<WriteError> write_error;

    // Releases the services (the run has closed the windows and written the failure report) and ends the
    // process with `exit_code`; never returns. `mark` is the result's mark (empty for a complete run), for a
    // system with no exit status to keep it where the user looks.
    using EndPlatform = void(int exit_code, const char* mark);
    Operation<EndPlatform> end_platform;
};
