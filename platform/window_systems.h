// The window systems of this build as a list of candidates, each its table
// and a probe, and the one place that chooses among them (after GLFW's
// platform list and SDL's VideoBootStrap), each with the run's frame loop
// made for its table (benchmark/frames.h), so that a frame calls the
// chosen backend directly while the choice is still made once, at start,
// and the loop is entered through one pointer a run. The Linux binary holds three:
// with none named it tries Wayland, then X11, as it always has; the memory
// backend runs only when named. The Windows and web builds hold one each,
// known when the layer is compiled, so its calls to them are direct ones:
// on the web that is what lets a wait inside an operation (the box, the
// canvas shown) suspend the run, which Asyncify cannot do across a call
// through a pointer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window_system.h"

// What a probe found where the environment points.
enum class Probed {
    ready,     // connected, the connection kept for the run
    absent,    // nothing there: passed over without a word unless named
    unusable,  // something answers but cannot show the run: said even when passed over
};

// A probe connects quietly and never records a failure: only the run of the
// window system it chooses does. `why` says what it found when not ready.
using Probe = Probed(std::string& why);

// The run's frames on one table: run_frames_on<table> (benchmark/frames.h).
using FrameLoop = void(std::int32_t count);

struct Candidate {
    // Its name, what --window-system takes, is the table's `build`.
    const WindowSystem* table;
    Probe* probe;
    bool only_when_named;
    FrameLoop* frame_loop;
};

#if defined(_WIN32)
#include "platform/win32/window_system.h"
#define BOXBENCH_ONE_WINDOW_SYSTEM 1
inline constexpr const WindowSystem& build_window_system = win32::window_system;

#elif defined(__EMSCRIPTEN__)
#include "platform/web/window_system.h"
#define BOXBENCH_ONE_WINDOW_SYSTEM 1
inline constexpr const WindowSystem& build_window_system = web::window_system;
#endif

// The candidate for the run: `named` alone when it is not empty (nullptr,
// with `why`, when it cannot start), else the first that is ready, else
// the last one tried, whose start then records why it has nothing.
const Candidate* pick_window_system(const std::string& named, std::string& why);

// The memory backend's candidate, for the machine's ceiling; nullptr in a
// build without it.
const Candidate* ceiling_candidate();

// The candidates' names in the order tried, "wayland, x11, memory".
std::string candidate_names();

// Whether `name` is one of them.
bool is_candidate(const std::string& name);
