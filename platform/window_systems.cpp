// The choice among this build's window systems (see window_systems.h).
#include "platform/window_systems.h"

#include <string_view>

// The run's frame, a template over a table: made here once for each
// table, the one place that knows them all.
#include "benchmark/frames.h"
#include "platform/shared/standard_error.h"

#if defined(BOXBENCH_ONE_WINDOW_SYSTEM)
namespace {
Probed always_ready(std::string&) { return Probed::ready; }
constexpr Candidate candidates[] = {
    {&build_window_system, always_ready, false, run_frames_on<build_window_system>}};
}  // namespace
#else
#include "platform/memory/window_system.h"
#include "platform/wayland/window_system.h"
#include "platform/x11/window_system.h"

namespace {
constexpr Candidate candidates[] = {
    {&wayland::window_system, wayland::connect_to_compositor, false, run_frames_on<wayland::window_system>},
    {&x11::window_system, x11::open_display, false, run_frames_on<x11::window_system>},
    // A ceiling to compare against, never a way to show the run.
    {&memory::window_system, memory::probe, true, run_frames_on<memory::window_system>},
};
}  // namespace
#endif

const Candidate* pick_window_system(const std::string& named, std::string& why) {
    if (!named.empty()) {
        for (const Candidate& c : candidates)
            if (named == c.table->build.text) return c.probe(why) == Probed::ready ? &c : nullptr;
        why = "this build has no such window system";
        return nullptr;
    }
    const Candidate* fallback = nullptr;
    for (const Candidate& c : candidates) {
        if (c.only_when_named) continue;
        // What the one before found unusable is said once it is passed over.
        if (fallback && !why.empty()) write_standard_error(("boxbench: " + why + "; trying " + c.table->name.text).c_str());
        fallback = &c;
        why.clear();
        const Probed found = c.probe(why);
        if (found == Probed::ready) return &c;
        if (found == Probed::absent) why.clear();
    }
    return fallback;
}

const Candidate* ceiling_candidate() {
    for (const Candidate& c : candidates)
        if (std::string_view(c.table->build.text) == "memory") return &c;
    return nullptr;
}

std::string candidate_names() {
    std::string names;
    for (const Candidate& c : candidates) names += (names.empty() ? "" : ", ") + std::string(c.table->build.text);
    return names;
}

bool is_candidate(const std::string& name) {
    for (const Candidate& c : candidates)
        if (name == c.table->build.text) return true;
    return false;
}
