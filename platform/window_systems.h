// The window systems of this build as a list of candidates, each its table
// and a probe, and the one place that chooses among them (after GLFW's
// platform list and SDL's VideoBootStrap). The Linux binary holds three:
// with none named it tries Wayland, then X11, as it always has; the memory
// backend runs only when named. The Windows and web builds hold one each.
//
// The choice is made once, at start, and then the run made for the chosen
// table is entered by a direct call (on_window_system below): every call
// the run makes into a backend is a direct one, in the frames and outside
// them. On the web that is also what lets a wait inside an operation (the
// box, the canvas shown) suspend the run, which Asyncify cannot do across
// a call through a pointer.
#pragma once

#include <cstddef>
#include <string>

#include "platform/window_system.h"
#if defined(_WIN32)
#include "platform/win32/window_system.h"
#elif defined(__EMSCRIPTEN__)
#include "platform/web/window_system.h"
#else
#include "platform/memory/window_system.h"
#include "platform/wayland/window_system.h"
#include "platform/x11/window_system.h"
#endif

struct Candidate {
    // Its name, what --window-system takes, is the table's `build`.
    const WindowSystem* table;
    Probe* probe;
    bool only_when_named;
};

// A build of one window system has nothing to probe: the page or the
// process is there.
inline Probed always_ready(std::string&) { return Probed::ready; }

inline constexpr Candidate candidates[] = {
#if defined(_WIN32)
    {&win32::window_system, always_ready, false},
#elif defined(__EMSCRIPTEN__)
    {&web::window_system, always_ready, false},
#else
    {&wayland::window_system, wayland::connect_to_compositor, false},
    {&x11::window_system, x11::open_display, false},
    // A ceiling to compare against, never a way to show the run.
    {&memory::window_system, memory::probe, true},
#endif
};

inline constexpr std::size_t candidate_count = sizeof candidates / sizeof candidates[0];

// The candidate that draws with no screen at all (memory), whose rate is
// the machine's ceiling; candidate_count in a build without one, which
// then makes no code for it at all.
inline constexpr std::size_t ceiling_candidate = [] {
    for (std::size_t i = 0; i < candidate_count; ++i)
        if (!candidates[i].table->has_screen.value) return i;
    return candidate_count;
}();

// The candidate for the run, by its place in the list: `named` alone when
// it is not empty (candidate_count, with `why`, when it cannot start),
// else the first that is ready, else the last one tried, whose start then
// records why it has nothing.
std::size_t pick_window_system(const std::string& named, std::string& why);


// The candidates' names in the order tried, "wayland, x11, memory".
std::string window_system_names();

// The table of the candidate named `name`, or nullptr where this build
// has none.
const WindowSystem* window_system_named(const std::string& name);

// Calls `code.template operator()<table>()` with the table of candidate
// `chosen` and gives back what it returns: code made for each table, the
// chosen one entered by a direct call, as if the table had been known when
// the program was compiled.
template <std::size_t index = 0, typename Code>
auto on_window_system(std::size_t chosen, Code&& code) {
    if constexpr (index + 1 < candidate_count) {
        if (chosen != index) return on_window_system<index + 1>(chosen, code);
    }
    return code.template operator()<*candidates[index].table>();
}
