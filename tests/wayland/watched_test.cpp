// A watched run on real headless compositors and Xvfb: --trace finds a
// stall made at a known frame, where it was made, and --presentation counts what the
// compositor told of every commit, on a window in sight and on one nobody
// looks at; a window system that cannot tell says so. Rows of compositors
// and of where the stall is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/compositor.h"
#include "tests/support/files.h"
#include "tests/support/hold.h"
#include "tests/support/records.h"
#include "tests/support/wayland_relay.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto stall = 300ms;

struct Stall {
    const char* name;
    std::optional<CompositorKind> kind;  // none: Xvfb, with openbox
    long write;  // the run's write it is held before
};

void PrintTo(const Stall& c, std::ostream* os) { *os << c.name; }

class Trace : public ::testing::TestWithParam<Stall> {};

// The run is held still before a known write (tests/support/hold.h) while
// its compositor or X server is stopped for 300 ms; then both go on. The
// record's longest gap is that stall, the step of its progress line, near
// the write's frame.
TEST_P(Trace, AStalledServerIsTheLongestGapAtItsFrame) {
    const Stall& c = GetParam();
    std::optional<Compositor> compositor;
    std::optional<XSession> x;
    Environment environment;
    if (c.kind) {
        CompositorOptions options;
        options.kind = *c.kind;
        compositor.emplace(options);
        ASSERT_TRUE(compositor->ok()) << compositor->failure();
        environment = compositor->client_environment();
    } else {
        x.emplace();
        ASSERT_TRUE(x->ok()) << "Xvfb with openbox did not start";
        environment = on_display(x->name());
    }
    const auto pause = [&](bool paused) { compositor ? compositor->pause(paused) : x->pause(paused); };
    const std::string record_path = temp_file("record");
    Process run({built_binary("boxbench"), "--print", "--trace", "--json", record_path},
                held_at_write(environment, c.write));
    ASSERT_TRUE(wait_until_held(run.pid(), 120s)) << "the run never reached its frames: " << run.errors();
    pause(true);
    std::this_thread::sleep_for(stall);  // the stall itself, not a wait for anything
    pause(false);
    let_go(run.pid());
    ASSERT_TRUE(run.wait(280s)) << "the run must end by itself: " << run.errors();
    ASSERT_EQ(run.exit_code(), 0) << run.output() << run.errors();

    ASSERT_EQ(record_problems(record_path), "");
    const Json record = read_record(record_path);
    std::remove(record_path.c_str());
    const Json& r = record["runs"][0];
    const Json& trace = r["trace"];
    ASSERT_TRUE(trace.is_object()) << r;
    const Json& progress = trace["progress_ms"];
    ASSERT_EQ(progress.size(), 783u);  // every 64 frames of 50,001, and after the last
    EXPECT_EQ(progress[0], 0.0);
    for (std::size_t i = 1; i < progress.size(); ++i)
        ASSERT_GE(progress[i].get<double>(), progress[i - 1].get<double>()) << "reading " << i;
    // Inside the tick readings, which are whole milliseconds.
    EXPECT_LE(progress.back().get<double>(), r["elapsed_ms"].get<double>() + 1.0);

    const double gap = trace["longest_gap"]["ms"];
    const long frame = trace["longest_gap"]["frame"];
    EXPECT_GE(gap, 300.0) << trace["longest_gap"];
    // A frame is a write or more (a full socket is written again), so the
    // frame held is before the write's number: by the 40 that open the
    // window, and by a share for the writes a busy server repeats; on X11
    // an empty box writes nothing (some 250 of the 50,001).
    EXPECT_GE(frame, c.write - c.write / 20 - 200) << "the stall was made at write " << c.write;
    EXPECT_LE(frame, c.write + (c.kind ? 0 : 300)) << "the stall was made at write " << c.write;
    EXPECT_EQ((frame - 1) % 64, 0) << frame;
    // The gap is the step of the progress line where it began.
    const std::size_t at = static_cast<std::size_t>(frame - 1) / 64;
    EXPECT_NEAR(progress[at + 1].get<double>() - progress[at].get<double>(), gap, 0.002);
    const Json& intervals = trace["intervals"];
    EXPECT_EQ(intervals["max_ms"], gap);
    EXPECT_LE(intervals["median_ms"].get<double>(), intervals["p99_ms"].get<double>());
    EXPECT_LE(intervals["p99_ms"].get<double>(), gap);
    // A run is some 50 ms at the least here: 300 ms is no 64 frames' share.
    EXPECT_LT(intervals["median_ms"].get<double>(), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Watched, Trace,
                         ::testing::Values(Stall{"SwayEarly", CompositorKind::sway, early_in_the_frames},
                                           Stall{"SwayLate", CompositorKind::sway, 40000},
                                           Stall{"WestonMiddle", CompositorKind::weston, 25000},
                                           Stall{"XvfbMiddle", std::nullopt, 30000}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs of boxbench --print --presentation --json in `environment`,
// ended by themselves as measurements, their record valid by the schema.
void record_two_presented_runs(const Environment& environment, Json& record) {
    const std::string record_path = temp_file("record");
    Process run({built_binary("boxbench"), "--print", "--runs", "2", "--presentation", "--json", record_path},
                environment);
    ASSERT_TRUE(run.wait(280s)) << "the runs must end by themselves: " << run.errors();
    ASSERT_EQ(run.exit_code(), 0) << run.output() << run.errors();
    ASSERT_EQ(record_problems(record_path), "");
    record = read_record(record_path);
    std::remove(record_path.c_str());
    ASSERT_EQ(record["runs"].size(), 2u);
}

// What a compositor tells of the commits of a window in sight, or of one
// on a workspace nobody looks at.
enum class Told {
    all,            // each presented or discarded, some presented
    none_presented, // sway 1.7's headless output: those its repaints took are never told of
    hidden,         // each replaced before it was shown, the last one never
};

struct Shown {
    const char* name;
    CompositorKind kind;
    Told told;
};

void PrintTo(const Shown& c, std::ostream* os) { *os << c.name; }

class Presentation : public ::testing::TestWithParam<Shown> {};

// Every commit of the frames asks for feedback, and each run's record
// counts what came back of all 50,001; what a compositor never told of is
// the wait that ran out, said in the record.
TEST_P(Presentation, EveryCommitIsCounted) {
    const Shown& c = GetParam();
    CompositorOptions options;
    options.kind = c.kind;
    if (c.told == Told::hidden)
        options.sway_rules = "for_window [title=\"^Vindarel$\"] move container to workspace 2\n";
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Json record;
    ASSERT_NO_FATAL_FAILURE(record_two_presented_runs(compositor.client_environment(), record));
    for (const Json& r : record["runs"]) {
        const Json& p = r["presentation"];
        ASSERT_TRUE(p.is_object()) << r;
        EXPECT_EQ(p["available"], true) << p;
        EXPECT_EQ(p["asked"], 50001) << p;
        const long presented = p["presented"], discarded = p["discarded"];
        const long untold = 50001 - presented - discarded;
        // A repaint takes one commit of the hundreds that come between two.
        EXPECT_GE(discarded, 40000) << p;
        for (const char* flag : {"vsync", "hw_clock", "hw_completion", "zero_copy"})
            EXPECT_LE(p["flags"][flag].get<long>(), presented) << flag << " " << p;
        if (c.told == Told::all) {
            EXPECT_EQ(p["all_told"], true) << p;
            EXPECT_EQ(untold, 0) << p;
            EXPECT_GE(presented, 1) << p;
            EXPECT_TRUE(p["note"].is_null()) << p;
            ASSERT_TRUE(p["msc"].is_object()) << p;
            EXPECT_LE(p["msc"]["first"].get<long>(), p["msc"]["last"].get<long>()) << p;
            EXPECT_LT(p["waited_ms"].get<long>(), 2000) << p;
            continue;
        }
        EXPECT_EQ(p["all_told"], false) << p;
        EXPECT_GE(p["waited_ms"].get<long>(), 2000) << p;
        EXPECT_EQ(p["note"], "commits not told of within 2000 ms: " + std::to_string(untold)) << p;
        EXPECT_EQ(presented, 0) << p;
        EXPECT_TRUE(p["msc"].is_null()) << p;
        if (c.told == Told::hidden)
            EXPECT_EQ(untold, 1) << p;
        else
            EXPECT_GE(untold, 1) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(WaylandPresentation, Presentation,
                         ::testing::Values(Shown{"Weston", CompositorKind::weston, Told::all},
                                           Shown{"Sway", CompositorKind::sway, Told::none_presented},
                                           Shown{"SwayHidden", CompositorKind::sway, Told::hidden}),
                         [](const auto& info) { return std::string(info.param.name); });

// A compositor without wp_presentation (weston's, its global hidden by a
// relay between it and the run) is said to offer none, each run alike,
// and the run is a measurement all the same.
TEST(WaylandPresentationMissing, TheRecordSaysTheCompositorOffersNone) {
    CompositorOptions options;
    options.kind = CompositorKind::weston;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    WaylandRelay relay(compositor.client_environment(), "", "", "wp_presentation");
    ASSERT_TRUE(relay.ok());
    Json record;
    ASSERT_NO_FATAL_FAILURE(record_two_presented_runs(relay.client_environment(), record));
    for (const Json& r : record["runs"])
        EXPECT_EQ(r["presentation"], Json({{"available", false}, {"note", "the compositor offers no wp_presentation"}}))
            << r;
}

// Where nothing tells how a drawing was shown, the record says so, and a
// plain run's record has neither field.
TEST(Watched, WithoutPresentationFeedbackTheRecordSaysSo) {
    const std::string record_path = temp_file("record");
    Process watched({built_binary("boxbench"), "--window-system", "memory", "--print", "--runs", "2",
                     "--presentation", "--json", record_path},
                    Environment{});
    ASSERT_TRUE(watched.wait(120s)) << watched.errors();
    ASSERT_EQ(watched.exit_code(), 0) << watched.errors();
    ASSERT_EQ(record_problems(record_path), "");
    const Json record = read_record(record_path);
    for (const Json& r : record["runs"]) {
        EXPECT_EQ(r["presentation"],
                  Json({{"available", false}, {"note", "this window system does not tell how a drawing was shown"}}));
        EXPECT_FALSE(r.contains("trace")) << r;
    }
    Process plain({built_binary("boxbench"), "--window-system", "memory", "--print", "--json", record_path},
                  Environment{});
    ASSERT_TRUE(plain.wait(120s)) << plain.errors();
    const Json r = read_record(record_path)["runs"][0];
    std::remove(record_path.c_str());
    EXPECT_FALSE(r.contains("presentation")) << r;
    EXPECT_FALSE(r.contains("trace")) << r;
}

}  // namespace
