// The run always completes, reports its rate and exits 0 on Wayland too,
// whatever the compositor does, and it picks the window system it can
// reach: one driver per question, one row per situation.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "tests/support/compositor.h"
#include "tests/support/hold.h"
#include "tests/support/wayland_relay.h"
// The choice between window systems needs an X server beside the compositor.
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

const std::regex result_line("(^|\n)avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n");

// The colour of the box's own title bar, drawn where the compositor offers
// no server-side decorations (weston).
constexpr std::uint32_t own_title_bar = 0xd0d0d0;

long pixels_of(const Image& shot, std::uint32_t colour) {
    long count = 0;
    for (std::uint32_t p : shot.pixels) count += p == colour;
    return count;
}

enum class During { nothing, kill_compositor, stop_compositor, slow_compositor, close_requests };

// What keeps the window from ever taking a frame.
enum class Made { made, no_shared_memory, not_configured };

struct Scenario {
    const char* name;
    CompositorKind kind = CompositorKind::sway;
    During during_frames = During::nothing;
    bool kill_with_box_up = false;
    bool result_on_stderr = false;
    const char* stderr_mentions = nullptr;
    // Why drawing stopped during the frames (a pattern), as the line after
    // the result says; nullptr for a run that drew every frame.
    const char* drawing_stopped = nullptr;
    Made window = Made::made;
    // Why no frame reached the window, as the line after the result says.
    const char* nothing_drawn = nullptr;
};

// Shared memory is a file: a file-size limit below the window's 2.8 MB
// buffer (and above the box's) refuses the buffer as a full /dev/shm
// would. The signal for a file grown past the limit is ignored, so the
// refusal is an error the program sees, as a failed allocation is.
std::vector<std::string> without_shared_memory_for_the_window(const std::string& program) {
    return {"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=1048576 -- \"$0\"", program};
}

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class Faults : public ::testing::TestWithParam<Scenario> {};

TEST_P(Faults, RunCompletesReportsAndExitsZero) {
    const Scenario& s = GetParam();
    CompositorOptions options;
    options.kind = s.kind;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    // A compositor that reads the window's requests and never answers
    // them, until the program asks for its box: the relay holds back all it
    // says from the window's title on.
    std::optional<WaylandRelay> relay;
    if (s.window == Made::not_configured) {
        relay.emplace(compositor.client_environment(), "Vindarel", "Benchgmark-Ergebnis");
        ASSERT_TRUE(relay->ok());
    }
    const Environment environment = relay ? relay->client_environment() : compositor.client_environment();
    const bool held = s.during_frames == During::kill_compositor || s.during_frames == During::stop_compositor ||
                      s.during_frames == During::slow_compositor;
    Process run(s.window == Made::no_shared_memory ? without_shared_memory_for_the_window(built_binary("boxbench"))
                                                     : std::vector<std::string>{built_binary("boxbench")},
                held ? held_at_write(environment, early_in_the_frames) : environment);
    if (held) {
        ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames: " << run.errors();
    }

    if (s.during_frames == During::kill_compositor) {
        compositor.kill_now();
        let_go(run.pid());
    }
    if (s.during_frames == During::stop_compositor) {
        compositor.pause(true);
        let_go(run.pid());
        const bool ended = run.wait(60s);
        compositor.pause(false);
        ASSERT_TRUE(ended) << "the run must end by itself";
    }
    if (s.during_frames == During::slow_compositor) {
        // Stopped for 2 s at a time, each time let go for one turn of its
        // loop, for 16 s: a compositor that keeps the program waiting in
        // stretches shorter than the bound, as a software-rendered mutter
        // on a busy machine does. Its pace is the rate, not a stop.
        compositor.pause(true);
        let_go(run.pid());
        for (int turn = 0; turn < 8 && run.running(); ++turn) {
            std::this_thread::sleep_for(2s);
            ASSERT_TRUE(compositor.one_turn(2s)) << "the compositor took no turn";
        }
        compositor.pause(false);
    }
    if (s.during_frames == During::close_requests) {
        ASSERT_TRUE(compositor.wait_for_window("Vindarel", 20s)) << run.errors();
        int sent = 0;
        for (int code = 0; code == 0; ++sent)
            compositor.run({"swaymsg", "[title=\"Vindarel\"]", "kill"}, &code, 5s);
        EXPECT_GT(sent, 1) << "close requests while the window was up";
    }
    if (s.kill_with_box_up) {
        if (s.kind == CompositorKind::sway) {
            ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 120s)) << run.errors();
        } else {
            // weston has no window list to ask: the box is up once its title
            // bar is on screen (at least a 200 x 20 area of its colour).
            const auto deadline = std::chrono::steady_clock::now() + 120s;
            while (pixels_of(compositor.screenshot(), own_title_bar) < 200 * 20 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(200ms);
            ASSERT_GE(pixels_of(compositor.screenshot(), own_title_bar), 200 * 20) << "the box's own title bar";
        }
        compositor.kill_now();
    }
    if (!s.result_on_stderr && s.kind == CompositorKind::sway) {
        ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 120s)) << run.errors();
        compositor.run({"wtype", "-s", "300", "-k", "Return"});
    }

    ASSERT_TRUE(run.wait(120s)) << "the run must end by itself";
    if (relay) {
        EXPECT_TRUE(relay->held()) << "the window was never asked for";
        EXPECT_TRUE(relay->released()) << "the box was never asked for";
    }
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(std::regex_search(run.errors(), result_line), s.result_on_stderr) << run.errors();
    if (s.stderr_mentions) {
        EXPECT_NE(run.errors().find(s.stderr_mentions), std::string::npos) << run.errors();
    }
    if (s.drawing_stopped) {
        const std::regex line(std::string("avg-FPS =  [0-9.inf]+ FPS\nboxbench: drawing stopped at frame ([0-9]+) of "
                                          "50001: ") +
                              s.drawing_stopped + "; the rate above is not a measurement\n");
        const std::string errors = run.errors();
        std::smatch found;
        ASSERT_TRUE(std::regex_search(errors, found, line)) << errors;
        EXPECT_GT(std::stoi(found[1]), 0);
        EXPECT_LT(std::stoi(found[1]), 50001);
    } else {
        EXPECT_EQ(run.errors().find("drawing stopped"), std::string::npos) << run.errors();
    }
    // The box stood on screen, so standard error holds the mark alone.
    if (s.nothing_drawn) {
        const std::string mark = std::string("boxbench: nothing was drawn: ") + s.nothing_drawn +
                                 "; the rate above is not a measurement\n";
        const std::string errors = run.errors();
        // (The protocol log comes first: its end says more.)
        EXPECT_NE(errors.find(mark), std::string::npos) << errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 3000));
    } else {
        EXPECT_EQ(run.errors().find("nothing was drawn"), std::string::npos) << run.errors();
    }
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> all;
    Scenario s;
    s.name = "CompositorKilledDuringFrames";
    s.during_frames = During::kill_compositor;
    s.result_on_stderr = true;
    s.stderr_mentions = "Wayland failure, the first: connection to the compositor lost";
    s.drawing_stopped = "connection to the compositor lost[^;\n]*";
    all.push_back(s);

    // The socket fills; the flush gives up after its bound.
    s = Scenario{};
    s.name = "CompositorStoppedDuringFrames";
    s.during_frames = During::stop_compositor;
    s.result_on_stderr = true;
    s.drawing_stopped = "the compositor stopped reading its socket";
    all.push_back(s);

    // One that reads, however slowly, is waited for: its pace is the rate.
    s = Scenario{};
    s.name = "SlowCompositorDuringFrames";
    s.during_frames = During::slow_compositor;
    all.push_back(s);

    s = Scenario{};
    s.name = "CompositorKilledWithBoxUp";
    s.kill_with_box_up = true;
    s.result_on_stderr = true;
    all.push_back(s);

    s = Scenario{};
    s.name = "WestonKilledWithBoxUp";
    s.kind = CompositorKind::weston;
    s.kill_with_box_up = true;
    s.result_on_stderr = true;
    all.push_back(s);

    // A window the compositor is given but cannot show a frame of: the rate
    // is the empty loop's, and says so.
    s = Scenario{};
    s.name = "NoSharedMemoryForTheWindow";
    s.window = Made::no_shared_memory;
    s.stderr_mentions = "Wayland failures, the first: no shared memory for a window buffer";
    s.nothing_drawn = "the window could not be made: no shared memory for its buffer";
    all.push_back(s);

    s = Scenario{};
    s.name = "WindowNeverConfigured";
    s.window = Made::not_configured;
    s.nothing_drawn = "the compositor did not configure the window in time";
    all.push_back(s);

    s = Scenario{};
    s.name = "CloseRequestsDuringFrames";
    s.during_frames = During::close_requests;
    all.push_back(s);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Wayland, Faults, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Which window system the one binary uses, as the environment names them.
struct Choice {
    const char* name;
    bool compositor;
    bool x_server;
    const char* wayland_display;  // "socket": the compositor's; else literally this; nullptr: unset
    enum { wayland, x11, neither, xwayland, refused } expected;
    // weston with this shell in place of sway: fullscreen-shell.so offers
    // no xdg_wm_base.
    const char* weston_shell = nullptr;
    const char* stderr_mentions = nullptr;
    const char* named = nullptr;  // --window-system's value; none where null
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class BackendChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(BackendChoice, WindowAppearsWhereTheEnvironmentPoints) {
    const Choice& c = GetParam();
    CompositorOptions options;
    options.xwayland = c.expected == Choice::xwayland;
    if (c.weston_shell) {
        options.kind = CompositorKind::weston;
        options.weston_shell = c.weston_shell;
    }
    std::unique_ptr<Compositor> compositor = c.compositor ? std::make_unique<Compositor>(options) : nullptr;
    std::unique_ptr<XSession> x = c.x_server ? std::make_unique<XSession>() : nullptr;
    if (compositor) {
        ASSERT_TRUE(compositor->ok()) << compositor->failure();
    }
    if (x) {
        ASSERT_TRUE(x->ok());
    }

    // `env` sets a variable to the empty string, which the Environment of a
    // Process would remove instead.
    std::vector<std::string> argv = {"env"};
    if (c.wayland_display)
        argv.push_back(std::string("WAYLAND_DISPLAY=") +
                       (std::string(c.wayland_display) == "socket" ? compositor->client_environment()[0].second
                                                                   : c.wayland_display));
    else
        argv.push_back("--unset=WAYLAND_DISPLAY");
    argv.push_back(built_binary("boxbench"));
    if (c.named) argv.insert(argv.end(), {"--window-system", c.named});
    Environment environment = compositor ? compositor->client_environment() : Environment{};
    environment.push_back({"DISPLAY", x ? x->name() : compositor ? compositor->x_display() : ""});
    // On X11 the run is held in its frames, which may last a tenth of a
    // second, until its window has been seen.
    Process run(argv, c.expected == Choice::x11 ? held_at_write(environment, early_in_the_frames) : environment);

    // Under Xwayland the X11 backend's windows are sway's too, typed at
    // through the same seat.
    if (c.expected == Choice::wayland || c.expected == Choice::xwayland) {
        ASSERT_TRUE(compositor->wait_for_window("Vindarel", 20s)) << run.errors();
        if (x) {
            EXPECT_EQ(x->wait_for_window("Vindarel", 0ms), static_cast<Window>(None));
        }
        ASSERT_TRUE(compositor->wait_for_focus("Benchgmark-Ergebnis", 120s)) << run.errors();
        compositor->run({"wtype", "-s", "300", "-k", "Return"});
    }
    if (c.expected == Choice::x11) {
        ASSERT_NE(x->wait_for_window("Vindarel", 20s), static_cast<Window>(None)) << run.errors();
        ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames";
        if (compositor && !c.weston_shell) {  // (weston has no window list to ask)
            EXPECT_FALSE(compositor->wait_for_window("Vindarel", 0ms));
        }
        let_go(run.pid());
        const Window box = x->wait_for_window("Benchgmark-Ergebnis", 120s);
        ASSERT_NE(box, static_cast<Window>(None)) << run.errors();
        ASSERT_TRUE(x->wait_for_focus(box, 10s));
        x->run({"xdotool", "key", "Return"});
    }
    // Named, it alone is tried: nothing runs, one line says why.
    if (c.expected == Choice::refused) {
        ASSERT_TRUE(run.wait(30s)) << "a refusal must end at once";
        EXPECT_EQ(run.exit_code(), 2);
        EXPECT_TRUE(std::regex_match(run.errors(), std::regex(std::string("boxbench: --window-system ") + c.named + ": " +
                                                              c.stderr_mentions + "\n")))
            << run.errors();
        EXPECT_EQ(run.output(), "");
        if (x) {
            EXPECT_EQ(x->wait_for_window("Vindarel", 0ms), static_cast<Window>(None));
        }
        return;
    }
    ASSERT_TRUE(run.wait(120s)) << "the run must end by itself";
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(std::regex_search(run.errors(), result_line), c.expected == Choice::neither) << run.errors();
    if (c.stderr_mentions) {
        EXPECT_NE(run.errors().find(c.stderr_mentions), std::string::npos) << run.errors();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Environment, BackendChoice,
    ::testing::Values(Choice{"CompositorBesideAnXServer", true, true, "socket", Choice::wayland},
                      Choice{"EmptyWaylandDisplayGivesX11", true, true, "", Choice::x11},
                      Choice{"UnsetWaylandDisplayGivesX11", true, true, nullptr, Choice::x11},
                      Choice{"WaylandDisplayWithoutCompositorGivesX11", false, true, "/nonexistent/wayland-9",
                             Choice::x11},
                      Choice{"NeitherGivesTheResultOnStandardError", false, false, "", Choice::neither},
                      Choice{"EmptyWaylandDisplayUnderSwayGivesXwayland", true, false, "", Choice::xwayland},
                      Choice{"CompositorWithoutXdgShellGivesX11", true, true, "socket", Choice::x11,
                             "fullscreen-shell.so", "lacks xdg_wm_base; trying X11\n"},
                      Choice{"CompositorWithoutXdgShellAndNoXServer", true, false, "socket", Choice::neither,
                             "fullscreen-shell.so", "lacks xdg_wm_base; trying X11\navg-FPS =  "},
                      Choice{"NamedX11BesideACompositorGivesX11", true, true, "socket", Choice::x11, nullptr, nullptr,
                             "x11"},
                      Choice{"NamedWaylandWithoutXdgShellIsRefusedThoughX11Answers", true, true, "socket",
                             Choice::refused, "fullscreen-shell.so", "the Wayland compositor \"[^\"]+\" lacks xdg_wm_base",
                             "wayland"},
                      Choice{"NamedWaylandWhereNoCompositorAnswersIsRefused", false, true, "/nonexistent/wayland-9",
                             Choice::refused, nullptr,
                             "no compositor answers at WAYLAND_DISPLAY=/nonexistent/wayland-9: No such file or directory",
                             "wayland"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return info.param.name; });

}  // namespace
