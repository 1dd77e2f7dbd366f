// The window and the result box on the Wayland desktops a user may run,
// beside the X11 matrix (tests/x11/desktops_test.cpp): one row per
// compositor, each started by the test (tests/support/compositor.cpp).
// sway and weston have their own tests (run_test.cpp, pixels_test.cpp).
// What a compositor does not let a test see or do is a named limit of its
// row, listed in docs/desktops.md.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/boxes.h"
#include "tests/support/compositor.h"
#include "tests/support/cpu_time.h"
#include "tests/support/files.h"
#include "tests/support/socket_writes.h"
#include "tests/support/waits.h"
#include "tests/support/wayland_requests.h"

namespace {

using namespace std::chrono_literals;

struct Desktop {
    const char* name;
    CompositorKind kind;
    int width, height;  // the output
    // Where the compositor puts the window, which cannot place itself on
    // Wayland: x -1 where it does not tell a test.
    int window_x, window_y;
    // A person's keyboard and the clipboard reach the box: mutter's
    // remote-desktop service, kwin's fake input and data control; cage
    // offers neither to a test.
    bool input;
    // The selection outlives the program that made it.
    bool keeps_copy;
    // The compositor lists its windows to a test (kwin's scripting).
    bool lists_windows;
    // The run's first frames the row draws: all of them but on mutter,
    // whose software renderer takes one to four milliseconds a commit
    // here (the whole run lasted 40 s to over five minutes beside other
    // tests). The window, its pixels and the box are checked alike.
    int frames;
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

class WaylandDesktops : public ::testing::TestWithParam<Desktop> {};

// The keys typed by the helper the compositor takes them from.
void press(Compositor& compositor, CompositorKind kind, const std::string& key) {
    // kde_input reads through wlroots' data control, which cage offers as
    // kwin does; mutter has its own.
    const char* helper = kind == CompositorKind::mutter ? "gnome_input" : "kde_input";
    int code = -1;
    const std::string said = compositor.run({built_binary(helper), "keys", key}, &code);
    EXPECT_EQ(code, 0) << helper << " " << key << ": " << said;
}

std::string pasted(Compositor& compositor, CompositorKind kind) {
    int code = -1;
    const char* helper = kind == CompositorKind::mutter ? "gnome_input" : "kde_input";
    const std::string text = compositor.run({built_binary(helper), "paste"}, &code);
    EXPECT_EQ(code, 0) << helper << " paste (an empty clipboard is no failure)";
    return text;
}

const std::string rule = "---------------------------\n";
// The box's copy; `mark`, the line after the result, empty for a whole run.
std::regex box_text(const std::string& mark) {
    return std::regex(rule + "Benchgmark-Ergebnis\n" + rule + "avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n" + mark + rule +
                      "OK\n" + rule);
}

// One run serves a row's checks: frame_probe --box draws the run's frames,
// holds the window while the test reads it, then, let go, closes it and
// shows the result box with the rate of those frames, through the same
// calls as boxbench. On GNOME only the run's first 5,000 frames (Desktop::frames).
TEST_P(WaylandDesktops, WindowExactThenBoxFocusedCopiesAndIsDismissed) {
    const Desktop& d = GetParam();
    CompositorOptions options;
    options.kind = d.kind;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();

    // A person's keyboard is there before the program starts.
    std::unique_ptr<Process> keyboard;
    if (d.kind == CompositorKind::mutter) {
        keyboard = std::make_unique<Process>(std::vector<std::string>{built_binary("gnome_input"), "plug", "900"},
                                             compositor.client_environment());
        ASSERT_TRUE(keyboard->wait_for_output("plugged", 20s)) << keyboard->errors();
    }
    if (d.input) {
        EXPECT_EQ(pasted(compositor, d.kind), "") << "the clipboard starts empty";
    }

    std::vector<Box> boxes = run_boxes();
    boxes.resize(d.frames);
    const std::vector<std::uint32_t> want = render_boxes(boxes, 1000, 700);
    const Image before = compositor.screenshot();
    const std::string path = temp_file("buffer");
    std::vector<std::string> argv = {built_binary("frame_probe")};
    if (d.input) argv.push_back("--box");
    argv.insert(argv.end(), {"--frames", std::to_string(d.frames)});
    // A run of fewer frames is marked as the layer marks any run whose
    // frames stopped before the last: that line follows the result.
    const std::string mark = d.frames < 50001 ? "boxbench: drawing stopped at frame " + std::to_string(d.frames + 1) +
                                                    " of 50001: no window was open to draw on; the rate above "
                                                    "is not a measurement\n"
                                              : "";
    // No screenshot for a test: the buffer the window committed last.
    if (before.pixels.empty()) argv.push_back(path);
    Process run(argv, compositor.client_environment());
    ASSERT_TRUE(run.wait_for_output("drawn", 300s))
        << "the frames did not end within 300 s (mutter takes one to four ms a commit here): "
        << run.errors();
    EXPECT_EQ(run.errors(), "");
    if (!before.pixels.empty()) {
        const Compositor::Shown shown = compositor.wait_until_shown(want, std::nullopt, 10s);
        const Image& shot = shown.shot;
        ASSERT_EQ(shot.width, d.width);
        ASSERT_EQ(shot.height, d.height);
        ASSERT_TRUE(shown.found) << "the window is nowhere on the output";
        const int x = shown.x, y = shown.y;
        EXPECT_EQ(x, d.window_x);
        EXPECT_EQ(y, d.window_y);
        EXPECT_EQ(shown.wrong, 0) << "first difference at " << shown.first;
        // Nothing drawn around it: the output beside it as it was.
        const int beside = y * shot.width + (x > 0 ? x - 1 : x + 1000);
        EXPECT_EQ(shot.pixels[beside], before.pixels[beside]);
    } else {
        if (d.lists_windows) {
            Compositor::Window w;
            ASSERT_TRUE(compositor.wait_for_window("Vindarel", 5s, &w));
            EXPECT_EQ(w.app_id, "boxbench");
            EXPECT_EQ(w.border, "none") << "the compositor draws nothing around it";
            EXPECT_EQ(w.width, 1000);
            EXPECT_EQ(w.height, 700);
            EXPECT_EQ(w.x, d.window_x);
            EXPECT_EQ(w.y, d.window_y);
            EXPECT_EQ(w.frame_x, w.x);
            EXPECT_EQ(w.frame_y, w.y);
            EXPECT_EQ(w.frame_width, w.width);
            EXPECT_EQ(w.frame_height, w.height);
        }
        Image buffer;
        ASSERT_TRUE(image_from_ppm(read_file(path), buffer)) << "no committed buffer";
        EXPECT_EQ(buffer.width, 1000);
        EXPECT_EQ(buffer.height, 700);
        std::string first;
        EXPECT_EQ(wrong_pixels_at(buffer, 0, 0, want, 1000, 700, first), 0) << "first difference at " << first;
    }
    std::remove(path.c_str());
    if (!d.input) return;

    // The box is up, focused and holds its text once Ctrl+C copies it;
    // Enter then ends the run.
    kill(run.pid(), SIGUSR1);
    std::string copy;
    const bool copied = poll_until(
        [&] {
            std::this_thread::sleep_for(1s);
            if (!run.running()) return true;
            press(compositor, d.kind, "ctrl+c");
            copy = pasted(compositor, d.kind);
            return !copy.empty();
        },
        60s);
    ASSERT_TRUE(copied && run.running()) << "no copy of the box came; its run says: " << run.errors();
    EXPECT_TRUE(std::regex_match(copy, box_text(mark))) << copy;
    if (d.lists_windows) {
        // The compositor's own title bar shows the title, and the box has
        // the focus (the keys above reached it; this says kwin agrees).
        Compositor::Window box;
        ASSERT_TRUE(compositor.wait_for_window("Benchgmark-Ergebnis", 5s, &box));
        EXPECT_EQ(box.border, "server");
        EXPECT_GT(box.frame_height, box.height) << "a title bar above the box";
        EXPECT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 5s));
        EXPECT_FALSE(compositor.wait_for_window("Vindarel", 0ms)) << "the window is closed before the box";
    }
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(run.running()) << "Ctrl+C leaves the box up";
    press(compositor, d.kind, "Return");
    ASSERT_TRUE(run.wait(20s)) << "Enter dismisses the box";
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), mark);

    const std::string after = pasted(compositor, d.kind);
    if (d.keeps_copy) {
        EXPECT_EQ(after, copy) << "the compositor keeps the copy after the program has gone";
    } else {
        EXPECT_EQ(after, "") << "nothing keeps the copy once the program has gone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, WaylandDesktops,
    ::testing::Values(Desktop{"GNOME", CompositorKind::mutter, 1280, 1024, -1, -1, true, true, false, 5000},
                      Desktop{"KDE", CompositorKind::kwin, 1280, 1024, 140, 162, true, false, true, 50001},
                      Desktop{"cage", CompositorKind::cage, 1280, 720, 0, 0, false, false, false, 50001}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

}  // namespace

namespace {

const std::regex rate_line("avg-FPS =  ([0-9]+\\.[0-9]) FPS\n");

// The rate of one boxbench run on kwin, read from its box's copy; the box
// is then dismissed by a click on its OK button. A `cover` goes once the
// box is up (the frames are over), so that the click reaches the box. Its
// standard error in `errors`; 0 when no rate came.
double rate_on_kwin(Compositor& compositor, std::string& errors, Process* cover = nullptr) {
    Process run({built_binary("boxbench")}, compositor.client_environment());
    // Nothing asks kwin anything while the frames are timed.
    EXPECT_TRUE(wait_for_window_buffer_gone(run.pid(), 120s)) << "the frames did not end: " << run.errors();
    Compositor::Window box;
    if (!compositor.wait_for_window("Benchgmark-Ergebnis", 120s, &box)) {
        ADD_FAILURE() << "no result box: " << run.errors();
        return 0;
    }
    if (cover) {
        cover->kill_now();
        EXPECT_TRUE(compositor.wait_for_window_gone("Vindarel", 10s)) << "the cover stays";
    }
    std::string copy;
    std::smatch rate;
    poll_until(
        [&] {
            press(compositor, CompositorKind::kwin, "ctrl+c");
            copy = pasted(compositor, CompositorKind::kwin);
            return std::regex_search(copy, rate, rate_line);
        },
        20s);
    // The button, from the box's layout: 88 x 26 at 11 from the right and
    // bottom edges of the content.
    int code = -1;
    const std::string said =
        compositor.run({built_binary("kde_input"), "click", std::to_string(box.x + box.width - 11 - 88 / 2),
                        std::to_string(box.y + box.height - 11 - 26 / 2)},
                       &code);
    EXPECT_EQ(code, 0) << "kde_input click: " << said;
    EXPECT_TRUE(run.wait(20s)) << "a click on OK dismisses the box";
    EXPECT_EQ(run.exit_code(), 0);
    errors = run.errors();
    if (!std::regex_search(copy, rate, rate_line)) {
        ADD_FAILURE() << "no rate in the copy: " << copy;
        return 0;
    }
    return std::stod(rate[1]);
}

// A cover over the whole window: a window of frame_probe's, the same size
// and place as boxbench's, which kwin keeps above. It lives until the test
// ends it.
std::unique_ptr<Process> cover_on_kwin(Compositor& compositor) {
    auto cover = std::make_unique<Process>(std::vector<std::string>{built_binary("frame_probe")},
                                           compositor.client_environment());
    EXPECT_TRUE(cover->wait_for_output("drawn", 120s)) << cover->errors();
    EXPECT_TRUE(compositor.keep_above(cover->pid())) << "kwin did not keep the cover above";
    return cover;
}

}  // namespace

// A covered window's run reaches its box like any other, and a click on
// OK dismisses it (the cover goes once the box is up, so the click lands).
TEST(KdeDesktop, ACoveredWindowsBoxComesAndOkIsClicked) {
    CompositorOptions options;
    options.kind = CompositorKind::kwin;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    std::unique_ptr<Process> cover = cover_on_kwin(compositor);
    std::string errors;
    EXPECT_GT(rate_on_kwin(compositor, errors, cover.get()), 0);
    EXPECT_EQ(errors, "");
}

// A window another one covers is drawn and handed over as one in sight: the
// compositor gets each of the 50,001 frames' commits of the window, in a
// write of its own, and the window's buffer holds every box. kwin 5.27 still
// sends a covered window its frame callbacks, so a barrier that waited for
// them would pass here too (the hidden window on sway, run_test.cpp, is what
// catches that). How fast kwin takes a covered window's frames against a
// shown one's is a measurement: the bench's "covered" case (bench/README.md).
TEST(KdeDesktop, ACoveredWindowIsHandedEveryFrameAndHoldsEveryBox) {
    CompositorOptions options;
    options.kind = CompositorKind::kwin;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    std::unique_ptr<Process> cover = cover_on_kwin(compositor);
    const std::string trace = temp_file("writes");
    const std::string path = temp_file("buffer");
    const std::string probe = built_binary("frame_probe");
    Process run(traced_writes({probe, path}, trace), compositor.client_environment());
    ASSERT_TRUE(run.wait_for_output("drawn", 120s)) << run.errors();
    Image buffer;
    ASSERT_TRUE(image_from_ppm(read_file(path), buffer)) << "no committed buffer";
    std::remove(path.c_str());
    std::string first;
    EXPECT_EQ(wrong_pixels_at(buffer, 0, 0, render_boxes(run_boxes(), 1000, 700), 1000, 700, first), 0)
        << "first difference at " << first;
    // The probe keeps its window until it is ended: strace stops at
    // SIGINT, having written out its record.
    const pid_t program = traced_program(run.pid(), probe, 30s);
    kill(run.pid(), SIGINT);
    ASSERT_TRUE(run.wait(30s)) << "strace did not stop at SIGINT";
    if (program > 0) kill(program, SIGKILL);
    EXPECT_EQ(frames_each_in_a_write_of_their_own(trace), "");
}
