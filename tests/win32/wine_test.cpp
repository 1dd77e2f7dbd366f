// The cross-built programs run under Wine, each on a private Xvfb with a
// real window manager (openbox), and once on the Xwayland of KDE's
// kwin_wayland: boxbench.exe from window to result box to
// exit code, and the Win32 frame probe's drawing, read back both inside the
// program and from the X server, against the in-memory rendering the X11
// tests use and against the last box written down as numbers.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/boxes.h"
#include "tests/support/compositor.h"
#include "tests/support/known_boxes.h"
#include "tests/support/readback.h"
#include "tests/support/storm.h"
#include "tests/support/xsession.h"
#include "wine.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

TEST(WindowsProgram, ShowsItsWindowThenTheResultAndExitsZero) {
    XSession x;
    ASSERT_TRUE(x.ok());
    // Wine's message-box channel logs the text the box was made with.
    setenv("WINEDEBUG", "-all,trace+msgbox", 1);
    Process run(under_wine("boxbench.exe"), x.name());
    unsetenv("WINEDEBUG");

    const Window window = x.wait_for_window("Vindarel", 120s);
    ASSERT_NE(window, None) << run.errors();
    const XSession::Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, 1000);
    EXPECT_EQ(g.height, 700);
    EXPECT_EQ(g.x, (1280 - 1000) / 2);
    EXPECT_EQ(g.y, (1024 - 700) / 2);
    const std::vector<std::string> motif = split(x.property_string(window, "_MOTIF_WM_HINTS"));
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[2], "0") << "a popup has no decorations";

    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 300s);
    ASSERT_NE(box, None) << run.errors();
    EXPECT_TRUE(x.wait_for_window_gone("Vindarel", 10s)) << "the window closes before the result shows";
    EXPECT_TRUE(run.running()) << "the box waits to be dismissed";

    // Enter, as a person would; again should the first press come before
    // the box takes keys.
    for (int attempt = 0; attempt < 30 && run.running(); ++attempt) {
        x.run({"xdotool", "key", "--window", std::to_string(box), "Return"});
        run.wait(1s);
    }
    ASSERT_FALSE(run.running()) << "Enter did not dismiss the box";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    EXPECT_TRUE(std::regex_search(run.errors(), std::regex(R"(MSGBOX_OnInit L"avg-FPS =  [0-9]+\.[0-9] FPS")")))
        << run.errors();
    stop_wine();
}

// The run's window taken away by the system's own hooks (refuse.exe): never
// made, or destroyed under the frames so that they get no device context.
// The box and standard error then say the rate measured what was not
// drawn, and why, in the system's words.
struct Refusal {
    const char* name;
    const char* mode;  // refuse.exe's
    const char* mark;  // a pattern
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class WindowsMarks : public ::testing::TestWithParam<Refusal> {};

TEST_P(WindowsMarks, AWindowTakenAwayMarksTheResult) {
    const Refusal& r = GetParam();
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string program = windows_path(std::string(BOXBENCH_WIN32_DIR) + "/boxbench.exe");
    std::vector<std::string> argv = under_wine("refuse.exe");
    argv.insert(argv.end(), {r.mode, program});
    setenv("WINEDEBUG", "-all,trace+msgbox", 1);
    Process run(argv, x.name());
    unsetenv("WINEDEBUG");

    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 300s);
    ASSERT_NE(box, None) << run.errors();
    for (int attempt = 0; attempt < 30 && run.running(); ++attempt) {
        x.run({"xdotool", "key", "--window", std::to_string(box), "Return"});
        run.wait(1s);
    }
    ASSERT_FALSE(run.running()) << "Enter did not dismiss the box";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    // In the box, after the result, and on standard error.
    const std::string mark = std::string("boxbench: ") + r.mark + "; the rate above is not a measurement";
    EXPECT_TRUE(std::regex_search(run.errors(), std::regex("MSGBOX_OnInit L\"avg-FPS =  [0-9]+\\.[0-9] FPS\\\\n" +
                                                            mark + "\"")))
        << run.errors();
    EXPECT_TRUE(std::regex_search(run.errors(), std::regex("(^|\n)" + mark + "\n"))) << run.errors();
    stop_wine();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WindowsMarks,
    ::testing::Values(Refusal{"WindowNeverMade", "creation",
                              "nothing was drawn: the window could not be made: CreateWindowExA failed with error "
                              "[0-9]+ \\([^)]*\\)"},
                      // A thousand frames after the request (window_refusals.cpp), a
                      // few more if other messages took frames of their own.
                      Refusal{"NoDeviceContextDuringTheFrames", "dc",
                              "drawing stopped at frame 10[0-9][0-9] of 50001: the window gave no device context: GetDC "
                              "failed with error 1400 \\([^)]*\\)"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// How the Windows program reaches a KDE Plasma user: Wine draws through
// X11, here the Xwayland of kwin_wayland, which is then the window manager
// (tests/x11/desktops_test.cpp has the X11 build there). Enter is typed on
// kwin's own keyboard (kde_input), so it reaches the box only if kwin gave
// it the focus.
TEST(WindowsProgram, RunsOnKdesXwaylandToTheResultAndExitsZero) {
    CompositorOptions options;
    options.kind = CompositorKind::kwin;
    options.xwayland = true;
    Compositor kwin(options);
    ASSERT_TRUE(kwin.ok()) << kwin.failure();
    ServerOptions server;
    server.display = kwin.x_display();
    XSession x(server);
    ASSERT_TRUE(x.ok()) << "no connection to Xwayland at " << server.display;
    Environment environment = kwin.x_client_environment();
    environment.emplace_back("WINEDEBUG", "-all,trace+msgbox");
    Process run(under_wine("boxbench.exe"), environment);

    const Window window = x.wait_for_window("Vindarel", 120s);
    ASSERT_NE(window, None) << run.errors();
    const XSession::Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, 1000);
    EXPECT_EQ(g.height, 700);
    EXPECT_EQ(g.x, (1280 - 1000) / 2);
    EXPECT_EQ(g.y, (1024 - 700) / 2);

    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 300s);
    ASSERT_NE(box, None) << run.errors();
    EXPECT_TRUE(x.wait_for_window_gone("Vindarel", 10s)) << "the window closes before the result shows";
    ASSERT_TRUE(x.wait_for_focus(box, 10s)) << "the box takes the focus";
    int code = -1;
    const std::string said = kwin.run({built_binary("kde_input"), "keys", "Return"}, &code);
    EXPECT_EQ(code, 0) << said;
    ASSERT_TRUE(run.wait(20s)) << "Enter dismisses the box";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    EXPECT_TRUE(std::regex_search(run.errors(), std::regex(R"(MSGBOX_OnInit L"avg-FPS =  [0-9]+\.[0-9] FPS")")))
        << run.errors();
    stop_wine();
}

// A Windows program that crashes ends at once with its exception code: the
// prefix starts no debugger, so no "Program Error" dialog waits for a
// person (and for ever, in a test run).
TEST(WindowsProgram, ThatCrashesEndsPromptlyWithoutACrashDialog) {
    XSession x;
    ASSERT_TRUE(x.ok());
    Process run(under_wine("crash.exe"), x.name());
    bool dialog = false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (run.running() && std::chrono::steady_clock::now() < deadline)
        dialog = x.wait_for_window("Program Error", 100ms) != None || dialog;
    EXPECT_FALSE(dialog) << "a \"Program Error\" dialog appeared";
    ASSERT_FALSE(run.running()) << "the crashed program still runs after 120 s";
    EXPECT_NE(run.exit_code(), 0) << run.errors();
    stop_wine();
}

struct PixelCase {
    const char* name;
    bool storm;
    int dpi;  // the display's resolution in the Wine prefix
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class WindowsPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(WindowsPixels, WindowHoldsExactlyTheRenderedBoxes) {
    const PixelCase& c = GetParam();
    XSession x;
    ASSERT_TRUE(x.ok());
    Process probe(under_wine("frame_probe.exe", c.dpi), x.name());
    const Window window = x.wait_for_window("Vindarel", 120s);
    ASSERT_NE(window, None) << probe.errors();
    // At any resolution the window is 1000 x 700 pixels of the screen,
    // centred in the screen's own pixels (on Windows because the manifest
    // declares DPI awareness).
    const XSession::Geometry g = x.geometry(window);
    EXPECT_EQ(g.width, 1000);
    EXPECT_EQ(g.height, 700);
    EXPECT_EQ(g.x, (1280 - 1000) / 2);
    EXPECT_EQ(g.y, (1024 - 700) / 2);
    std::unique_ptr<Storm> storm = c.storm ? std::make_unique<Storm>(x.name(), window) : nullptr;
    const bool drawn = probe.wait_for_output("drawn", 300s);
    if (storm) {
        storm->stop();
        EXPECT_GT(storm->close_requests(), 0);
    }
    ASSERT_TRUE(drawn) << probe.output() << probe.errors();
    ASSERT_TRUE(probe.running()) << "the close requests must not end the run";

    // Read back inside the program, from the window's DC.
    // (Wine's C runtime ends console lines in CR LF.)
    EXPECT_TRUE(std::regex_search(probe.output(), std::regex(R"(pixels wrong=0\r?\n)"))) << probe.output();
    // What the system tells the program: the prefix's resolution, and the
    // DPI settings it read from the program's manifest. Wine 8.0 makes
    // every program per-monitor aware (awareness=2), whatever its manifest
    // says, so it cannot show the difference the settings make on Windows.
    EXPECT_TRUE(std::regex_search(probe.output(), std::regex("dpi=" + std::to_string(c.dpi) + " awareness=")))
        << probe.output();
    EXPECT_NE(probe.output().find(R"(dpiAware="true/pm" dpiAwareness="PerMonitorV2, PerMonitor")"), std::string::npos)
        << probe.output();

    // And what reached the X server. Wine copies the window's surface to the
    // server on its own schedule; give it a moment.
    const std::vector<Box> boxes = run_boxes();
    const std::vector<std::uint32_t> want = render_boxes(boxes, 1000, 700);
    std::string first;
    long wrong = wrong_pixels(x.display(), window, want, 1000, 700, first);
    for (int i = 0; i < 25 && wrong != 0; ++i) {
        std::this_thread::sleep_for(200ms);
        wrong = wrong_pixels(x.display(), window, want, 1000, 700, first);
    }
    EXPECT_EQ(wrong, 0) << "first difference at " << first;
    // The picture above comes from the program's own generator and colour
    // code; these come from numbers written down.
    EXPECT_EQ(differences_from_known(boxes), "") << "the expected picture's boxes are not the run's";
    const auto in_colour = [&](int bx, int by, int width, int height, std::uint32_t colour) {
        return pixels_in_colour(x.display(), window, bx, by, width, height, colour);
    };
    EXPECT_EQ(last_box_on_top(in_colour), "");

    probe.kill_now();
    stop_wine(c.dpi);
}

INSTANTIATE_TEST_SUITE_P(Runs, WindowsPixels,
                         ::testing::Values(PixelCase{"Undisturbed", false, 96},
                                           PixelCase{"UnderCloseRequestsKeysAndClicks", true, 96},
                                           PixelCase{"At144Dpi", false, 144}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

}  // namespace
