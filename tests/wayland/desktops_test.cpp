// The window and the result box on the Wayland desktops a user may run,
// beside the X11 matrix (tests/x11/desktops_test.cpp): one row per
// compositor, each started by the test (tests/support/compositor.cpp).
// sway and weston have their own tests (run_test.cpp, pixels_test.cpp).
// What a compositor does not let a test see or do is a named limit of its
// row, listed in docs/desktops.md.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "tests/support/boxes.h"
#include "tests/support/compositor.h"
#include "tests/support/files.h"
#include "tests/support/waits.h"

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
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

class WaylandDesktops : public ::testing::TestWithParam<Desktop> {};

// The keys typed by the helper the compositor takes them from.
void press(Compositor& compositor, CompositorKind kind, const std::string& key) {
    const char* helper = kind == CompositorKind::mutter ? "gnome_input" : "kde_input";
    int code = -1;
    const std::string said = compositor.run({built_binary(helper), "keys", key}, &code);
    EXPECT_EQ(code, 0) << helper << " " << key << ": " << said;
}

std::string pasted(Compositor& compositor, CompositorKind kind) {
    int code = -1;
    if (kind == CompositorKind::mutter) {
        const std::string text = compositor.run({built_binary("gnome_input"), "paste"}, &code);
        EXPECT_EQ(code, 0) << "gnome_input paste (an empty clipboard is no failure)";
        return text;
    }
    // wl-paste fails on an empty clipboard, which is what it then says.
    return compositor.run({"wl-paste", "-n"}, &code);
}

const std::string rule = "---------------------------\n";
const std::regex box_text(rule + "Benchgmark-Ergebnis\n" + rule + "avg-FPS =  ([0-9]+\\.[0-9]|inf) FPS\n" + rule +
                          "OK\n" + rule);

TEST_P(WaylandDesktops, WindowExactThenBoxFocusedCopiesAndIsDismissed) {
    const Desktop& d = GetParam();
    CompositorOptions options;
    options.kind = d.kind;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();

    const std::vector<std::uint32_t> want = render_boxes(run_boxes(), 1000, 700);
    const Image before = compositor.screenshot();
    if (!before.pixels.empty()) {
        Process probe({built_binary("frame_probe")}, compositor.client_environment());
        ASSERT_TRUE(probe.wait_for_output("drawn", 240s)) << probe.errors();
        const Image shot = compositor.screenshot();
        ASSERT_EQ(shot.width, d.width);
        ASSERT_EQ(shot.height, d.height);
        int x = -1, y = -1;
        ASSERT_TRUE(find_picture(shot, want, 1000, 700, x, y)) << "the window is nowhere on the output";
        EXPECT_EQ(x, d.window_x);
        EXPECT_EQ(y, d.window_y);
        std::string first;
        EXPECT_EQ(wrong_pixels_at(shot, x, y, want, 1000, 700, first), 0) << "first difference at " << first;
        // Nothing drawn around it: the output beside it as it was.
        const int beside = y * shot.width + (x > 0 ? x - 1 : x + 1000);
        EXPECT_EQ(shot.pixels[beside], before.pixels[beside]);
        EXPECT_EQ(probe.errors(), "");
    } else {
        // No screenshot for a test: the buffer the window committed last.
        const std::string path = temp_file("buffer");
        Process probe({built_binary("frame_probe"), path}, compositor.client_environment());
        ASSERT_TRUE(probe.wait_for_output("drawn", 300s))
            << "the frames did not end within 300 s (mutter takes some 0.8 ms a commit, more when the machine is "
               "busy): "
            << probe.errors();
        EXPECT_EQ(probe.errors(), "");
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
        std::remove(path.c_str());
        EXPECT_EQ(buffer.width, 1000);
        EXPECT_EQ(buffer.height, 700);
        std::string first;
        EXPECT_EQ(wrong_pixels_at(buffer, 0, 0, want, 1000, 700, first), 0) << "first difference at " << first;
    }
    if (!d.input) return;

    // One run serves the box's checks: it is up, focused and holds its
    // text once Ctrl+C copies it (keys sent to the benchmark window before
    // do nothing); Enter then ends it.
    EXPECT_EQ(pasted(compositor, d.kind), "") << "the clipboard starts empty";
    Process run({built_binary("boxbench")}, compositor.client_environment());
    std::string copy;
    const bool copied = poll_until(
        [&] {
            std::this_thread::sleep_for(2s);
            if (!run.running()) return true;
            press(compositor, d.kind, "ctrl+c");
            copy = pasted(compositor, d.kind);
            return !copy.empty();
        },
        300s);
    ASSERT_TRUE(copied && run.running()) << "no copy of the box came; its run says: " << run.errors();
    EXPECT_TRUE(std::regex_match(copy, box_text)) << copy;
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
    EXPECT_EQ(run.errors(), "");

    const std::string after = pasted(compositor, d.kind);
    if (d.keeps_copy) {
        EXPECT_EQ(after, copy) << "the compositor keeps the copy after the program has gone";
    } else {
        EXPECT_EQ(after, "") << "nothing keeps the copy once the program has gone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, WaylandDesktops,
    ::testing::Values(Desktop{"GNOME", CompositorKind::mutter, 1280, 1024, -1, -1, true, true, false},
                      Desktop{"KDE", CompositorKind::kwin, 1280, 1024, 140, 162, true, false, true},
                      Desktop{"cage", CompositorKind::cage, 1280, 720, 0, 0, false, false, false}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

}  // namespace
