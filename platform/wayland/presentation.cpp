// What the compositor showed of the frames (--presentation): each commit
// asks for wp_presentation feedback, and once the run is over the record
// gets what came back. X11 has nothing like it: a server that draws
// before it answers shows what it drew, so only this backend has the file.
//
// Each feedback is a proxy libwayland allocates and frees: that is why
// only a run given --presentation asks for one (its frames are a loop of
// their own, benchmark/frames.h). The proxies still awaited are kept in a
// table of fixed size, untouched until a run asks, so that none is lost
// when the wait runs out or the connection goes.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "backend.h"

namespace wayland {

namespace {

// The request that makes one has the interface's name.
using Feedback = struct wp_presentation_feedback;

// How long the run waits after its frames for feedback not yet told: the
// last commit's comes with the compositor's next repaint, which a
// compositor that shows nothing of the window never makes.
constexpr int feedback_timeout_ms = 2000;

// More than the commits of one run's frames.
constexpr std::size_t most_awaited = 1 << 16;

struct Tally {
    std::int64_t asked = 0, presented = 0, discarded = 0;
    std::uint64_t msc_first = 0, msc_last = 0;
    std::int64_t vsync = 0, hw_clock = 0, hw_completion = 0, zero_copy = 0;
    bool all_told = true;  // what dispatch_until waits for
};

Tally tally;
std::uint32_t clock_id = 0;
bool clock_told = false;
// The feedback awaited, each proxy's user data its place here: one that
// arrives takes the last one's place.
Feedback* awaited[most_awaited];
std::size_t awaited_count = 0;

void* place_data(std::size_t place) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(place)); }

void forget(Feedback* feedback) {
    const auto place = reinterpret_cast<std::uintptr_t>(wp_presentation_feedback_get_user_data(feedback));
    Feedback* last = awaited[--awaited_count];
    awaited[place] = last;
    wp_presentation_feedback_set_user_data(last, place_data(place));
    wp_presentation_feedback_destroy(feedback);
    tally.all_told = tally.presented + tally.discarded == tally.asked;
}

void on_sync_output(void*, Feedback*, wl_output*) {}

void on_presented(void*, Feedback* feedback, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t, std::uint32_t seq_hi, std::uint32_t seq_lo, std::uint32_t flags) {
    const std::uint64_t msc = static_cast<std::uint64_t>(seq_hi) << 32 | seq_lo;
    if (tally.presented == 0 || msc < tally.msc_first) tally.msc_first = msc;
    if (tally.presented == 0 || msc > tally.msc_last) tally.msc_last = msc;
    ++tally.presented;
    tally.vsync += (flags & WP_PRESENTATION_FEEDBACK_KIND_VSYNC) != 0;
    tally.hw_clock += (flags & WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK) != 0;
    tally.hw_completion += (flags & WP_PRESENTATION_FEEDBACK_KIND_HW_COMPLETION) != 0;
    tally.zero_copy += (flags & WP_PRESENTATION_FEEDBACK_KIND_ZERO_COPY) != 0;
    forget(feedback);
}

void on_discarded(void*, Feedback* feedback) {
    ++tally.discarded;
    forget(feedback);
}

const wp_presentation_feedback_listener feedback_listener = {on_sync_output, on_presented, on_discarded};

void on_clock_id(void*, wp_presentation*, std::uint32_t id) {
    clock_id = id;
    clock_told = true;
}
const wp_presentation_listener presentation_listener = {on_clock_id};

}  // namespace

void listen_to_presentation() { wp_presentation_add_listener(conn.presentation, &presentation_listener, nullptr); }

bool end_presented_drawing() {
    WindowSlot* slot = conn.context;
    if (slot && conn.presentation && connected()) {
        // A full table (never, with a run's 50,001) asks no more: `asked` says so.
        if (awaited_count < most_awaited) {
            Feedback* feedback = wp_presentation_feedback(conn.presentation, slot->surface);
            wp_presentation_feedback_add_listener(feedback, &feedback_listener, place_data(awaited_count));
            awaited[awaited_count++] = feedback;
            ++tally.asked;
            tally.all_told = false;
        }
    }
    return end_drawing();
}

void read_presentation(Conditions& presentation) {
    presentation["available"] = conn.presentation != nullptr;
    if (!conn.presentation) {
        presentation["note"] = "the compositor offers no wp_presentation";
        tally = Tally{};
        return;
    }
    const std::uint64_t began = monotonic_ms();
    const bool told = tally.all_told || dispatch_until(tally.all_told, feedback_timeout_ms);
    const std::int64_t untold = tally.asked - tally.presented - tally.discarded;
    presentation["asked"] = tally.asked;
    presentation["presented"] = tally.presented;
    presentation["discarded"] = tally.discarded;
    presentation["all_told"] = told;
    presentation["waited_ms"] = monotonic_ms() - began;
    presentation["msc"] = tally.presented > 0
                              ? Conditions{{"first", tally.msc_first}, {"last", tally.msc_last}}
                              : Conditions(nullptr);
    presentation["flags"] = {{"vsync", tally.vsync},
                             {"hw_clock", tally.hw_clock},
                             {"hw_completion", tally.hw_completion},
                             {"zero_copy", tally.zero_copy}};
    presentation["clock_id"] = clock_told ? Conditions(clock_id) : Conditions(nullptr);
    if (!told)
        presentation["note"] = "commits not told of within " + std::to_string(feedback_timeout_ms) +
                               " ms: " + std::to_string(untold) +
                               (connected() ? "" : " (the connection to the compositor was lost)");
    else
        presentation["note"] = nullptr;
    // What comes later for them belongs to no run.
    release_presentation();
    tally = Tally{};
}

void release_presentation() {
    while (awaited_count > 0) wp_presentation_feedback_destroy(awaited[--awaited_count]);
}

}  // namespace wayland
