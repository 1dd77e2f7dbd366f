// The run always completes, reports its rate and exits 0, whatever the X
// environment does: one driver, one row per situation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>

#include "tests/support/hold.h"
#include "tests/support/storm.h"
#include "tests/support/waits.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

enum class DisplayGiven { own_server, none, unopenable };
enum class DuringFrames { nothing, kill_server, destroy_window, move_off_screen, close_and_input_storm };

struct Scenario {
    const char* name;
    DisplayGiven display = DisplayGiven::own_server;
    ServerOptions server{};
    std::vector<std::vector<std::string>> setup{};  // commands run on the server first
    bool stubborn_window_manager = false;           // one that never maps dialogs
    bool maps_nothing = false;                      // ... nor any other window
    DuringFrames during_frames = DuringFrames::nothing;
    bool check_window = false;
    XSession::Geometry window{};
    bool box_shown = true;  // dismissed with Enter, typed at whatever has the focus
    int box_centre_x = -1;  // the box's expected horizontal centre, where it matters
    bool kill_server_with_box_up = false;
    bool result_on_stderr = false;
    const char* stderr_mentions = nullptr;
    // Why nothing was drawn, as the run's last line says; nullptr where the
    // frames had a window to draw on, and the line must not appear.
    const char* nothing_drawn = nullptr;
    // Why drawing stopped during the frames, as the line after the result
    // says; nullptr for a run that drew every frame, which has no such line.
    const char* drawing_stopped = nullptr;
    // Standard error must hold nothing but what is asked above.
    bool no_failures = false;
};

// The frame number of the line saying why drawing stopped in `text`, which
// must follow the result line where `after_result`; 0 without one.
int stopped_at_frame(const std::string& text, const char* why, bool after_result = true) {
    const std::regex line(std::string(after_result ? "avg-FPS =  [0-9.inf]+ FPS\n" : "(^|\n)") +
                          "boxbench: drawing stopped at frame ([0-9]+) of 50001: " + why +
                          "; the rate above is not a measurement\n");
    std::smatch found;
    return std::regex_search(text, found, line) ? std::stoi(found[found.size() - 1]) : 0;
}

Scenario named(const char* name) {
    Scenario s;
    s.name = name;
    return s;
}

std::vector<Scenario> scenarios() {
    std::vector<Scenario> all;
    Scenario s = named("NoDisplay");
    s.display = DisplayGiven::none;
    s.box_shown = false;
    s.result_on_stderr = true;
    s.nothing_drawn = "no display: DISPLAY is not set";
    all.push_back(s);

    s = named("UnopenableDisplay");
    s.display = DisplayGiven::unopenable;
    s.box_shown = false;
    s.result_on_stderr = true;
    s.nothing_drawn = "cannot open display \":65000\"";
    all.push_back(s);

    s = named("ServerKilledDuringFrames");
    s.during_frames = DuringFrames::kill_server;
    s.box_shown = false;
    s.result_on_stderr = true;
    s.stderr_mentions = "connection to the X server lost";
    s.drawing_stopped = "connection to the X server lost";
    all.push_back(s);

    s = named("ServerKilledWithBoxUp");
    s.kill_server_with_box_up = true;
    s.result_on_stderr = true;
    all.push_back(s);

    s = named("WindowDestroyedByAnotherClient");
    s.during_frames = DuringFrames::destroy_window;
    s.stderr_mentions = "X11 failure";
    s.drawing_stopped = "the window was destroyed by another client";
    all.push_back(s);

    // The closing barrier's read-back cannot read a pixel off the screen
    // (BadMatch): a plain round trip stands in, and that is no failure.
    // (With no window manager to refuse the move.)
    s = named("WindowMovedOffScreenDuringFrames");
    s.server.window_manager = "";
    s.during_frames = DuringFrames::move_off_screen;
    s.no_failures = true;
    all.push_back(s);

    s = named("CloseRequestsKeysAndClicksDuringFrames");
    s.during_frames = DuringFrames::close_and_input_storm;
    all.push_back(s);

    s = named("NoWindowManager");
    s.server.window_manager = "";
    s.check_window = true;
    s.window = {140, 162, 1000, 700};
    s.box_centre_x = 640;
    all.push_back(s);

    s = named("ScreenSmallerThanTheWindow");
    s.server.width = 800;
    s.server.height = 600;
    s.check_window = true;
    s.window = {0, 0, 800, 600};
    all.push_back(s);

    s = named("TwoMonitorsPrimaryOnTheRight");
    s.server.width = 2400;
    s.server.height = 900;
    s.setup = {{"xrandr", "--setmonitor", "left", "1200/300x900/220+0+0", "none"},
               {"xrandr", "--setmonitor", "*right", "1200/300x900/220+1200+0", "none"}};
    s.check_window = true;
    s.window = {1200 + 100, 100, 1000, 700};
    s.box_centre_x = 1800;
    all.push_back(s);

    s = named("WindowManagerNeverMapsTheBox");
    s.server.window_manager = "";
    s.stubborn_window_manager = true;
    s.box_shown = false;
    s.result_on_stderr = true;
    all.push_back(s);

    // The frames go to a window the server never showed, and are dropped.
    s.name = "WindowManagerNeverMapsTheWindow";
    s.maps_nothing = true;
    s.nothing_drawn = "the window did not reach the screen in time";
    all.push_back(s);
    return all;
}

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class Faults : public ::testing::TestWithParam<Scenario> {};

TEST_P(Faults, RunCompletesReportsAndExitsZero) {
    const Scenario& s = GetParam();
    std::unique_ptr<XSession> x;
    std::unique_ptr<Process> window_manager;
    std::string display = s.display == DisplayGiven::unopenable ? ":65000" : "";
    if (s.display == DisplayGiven::own_server) {
        x = std::make_unique<XSession>(s.server);
        ASSERT_TRUE(x->ok());
        display = x->name();
        for (const auto& command : s.setup) {
            int code = -1;
            x->run(command, &code);
            ASSERT_EQ(code, 0) << command[0];
        }
        if (s.stubborn_window_manager) {
            std::vector<std::string> argv = {built_binary("stubborn_wm")};
            if (s.maps_nothing) argv.push_back("--map-nothing");
            window_manager = std::make_unique<Process>(argv, display);
            ASSERT_TRUE(window_manager->wait_for_output("managing", 10s));
        }
    }

    // Whatever looks at the window or acts on it does so with the run held
    // in its frames, which may last a tenth of a second.
    const bool held = s.check_window || s.during_frames != DuringFrames::nothing;
    Process run({built_binary("boxbench")}, held ? held_at_write(on_display(display), early_in_the_frames)
                                                 : on_display(display));

    if (x && (s.check_window || s.during_frames != DuringFrames::nothing)) {
        const Window window = x->wait_for_window("Vindarel", 10s);
        ASSERT_NE(window, None);
        if (s.check_window) {
            const XSession::Geometry g = x->geometry(window);
            EXPECT_EQ(g.x, s.window.x);
            EXPECT_EQ(g.y, s.window.y);
            EXPECT_EQ(g.width, s.window.width);
            EXPECT_EQ(g.height, s.window.height);
        }
        if (held) {
            ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames";
        }
        if (s.during_frames == DuringFrames::kill_server) x->kill_server();
        if (s.during_frames == DuringFrames::destroy_window) {
            XDestroyWindow(x->display(), window);
            XFlush(x->display());
        }
        if (s.during_frames == DuringFrames::move_off_screen) {
            XMoveWindow(x->display(), window, 5000, 5000);
            XFlush(x->display());
        }
        std::optional<Storm> storm;
        if (s.during_frames == DuringFrames::close_and_input_storm) {
            // The run goes on into a storm that is already arriving.
            storm.emplace(display, window);
            EXPECT_TRUE(poll_until([&] { return storm->close_requests() > 0 && storm->failure().empty(); }, 30s))
                << storm->failure();
        }
        if (held) let_go(run.pid());
        if (storm) {
            EXPECT_TRUE(x->wait_for_window_gone("Vindarel", 120s));
            storm->stop();
            EXPECT_GT(storm->close_requests(), 0);
        }
    }

    if (s.box_shown) {
        const Window box = x->wait_for_window("Benchgmark-Ergebnis", 120s);
        ASSERT_NE(box, None) << run.errors();
        if (s.box_centre_x >= 0) {
            const XSession::Geometry g = x->geometry(box);
            EXPECT_NEAR(g.x + g.width / 2, s.box_centre_x, 2);
        }
        if (s.kill_server_with_box_up) {
            x->kill_server();
        } else {
            ASSERT_TRUE(x->wait_for_focus(box, 3s)) << "the box takes the keyboard focus";
            // The box, and so its copy, holds what standard error says.
            if (s.drawing_stopped) {
                x->run({"xdotool", "key", "ctrl+c"});
                const std::string copy = x->run({"xclip", "-o", "-selection", "clipboard"});
                const int frame = stopped_at_frame(copy, s.drawing_stopped);
                EXPECT_GT(frame, 0) << copy;
                EXPECT_LT(frame, 50001) << copy;
            }
            x->run({"xdotool", "key", "Return"});
        }
    }

    ASSERT_TRUE(run.wait(30s)) << "the run must end by itself";
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), 0);
    const std::regex result_line("(^|\n)avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n");
    EXPECT_EQ(std::regex_search(run.errors(), result_line), s.result_on_stderr) << run.errors();
    if (s.stderr_mentions) {
        EXPECT_NE(run.errors().find(s.stderr_mentions), std::string::npos) << run.errors();
    }
    // The rate stays; the word that it measured nothing follows it.
    if (s.nothing_drawn) {
        const std::string mark = std::string("FPS\nboxbench: nothing was drawn: ") + s.nothing_drawn +
                                 "; the rate above is not a measurement\n";
        EXPECT_NE(run.errors().find(mark), std::string::npos) << run.errors();
    } else {
        EXPECT_EQ(run.errors().find("nothing was drawn"), std::string::npos) << run.errors();
    }
    if (s.no_failures) {
        EXPECT_EQ(run.errors(), "");
    }
    if (s.drawing_stopped) {
        // On standard error the line follows the result where that went
        // there too; under a box, it stands alone.
        const int frame = stopped_at_frame(run.errors(), s.drawing_stopped, s.result_on_stderr);
        EXPECT_GT(frame, 0) << run.errors();
        EXPECT_LT(frame, 50001) << run.errors();
    } else {
        EXPECT_EQ(run.errors().find("drawing stopped"), std::string::npos) << run.errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Environment, Faults, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
