// What the frames leave on screen, captured from the compositor, against
// the same in-memory rendering the X11 and Win32 tests use and against the
// last box written down as numbers: on headless
// sway and weston, and on sway under close requests sent all through the
// frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/boxes.h"
#include "tests/support/known_boxes.h"
#include "tests/support/placement.h"
#include "tests/support/compositor.h"

namespace {

using namespace std::chrono_literals;

struct PixelCase {
    const char* name;
    CompositorKind kind;
    bool close_requests;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class Pixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(Pixels, WindowShowsExactlyTheRenderedBoxes) {
    const PixelCase& c = GetParam();
    CompositorOptions options;
    options.kind = c.kind;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Process probe({built_binary("frame_probe")}, compositor.client_environment());

    // sway's "kill" is the compositor asking the window to close
    // (xdg_toplevel.close), as its close button or key binding would.
    std::atomic<bool> stop{false};
    std::atomic<int> close_requests{0};
    std::thread closer;
    if (c.close_requests) {
        ASSERT_TRUE(compositor.wait_for_window("Vindarel", 20s));
        closer = std::thread([&] {
            while (!stop) {
                int code = -1;
                compositor.run({"swaymsg", "[title=\"Vindarel\"]", "kill"}, &code, 5s);
                if (code == 0) ++close_requests;
            }
        });
    }
    const bool drawn = probe.wait_for_output("drawn", 120s);
    stop = true;
    if (closer.joinable()) closer.join();
    ASSERT_TRUE(drawn) << probe.errors();
    ASSERT_TRUE(probe.running()) << "the close requests must not end the run";
    if (c.close_requests) {
        EXPECT_GT(close_requests, 0);
    }
    EXPECT_EQ(probe.errors(), "");

    const std::vector<Box> boxes = run_boxes();
    const std::vector<std::uint32_t> want = render_boxes(boxes, 1000, 700);
    int x = -1, y = -1;
    if (c.kind == CompositorKind::sway) {
        // sway shows the fixed-size, undecorated window floating and
        // centred on the 1280 x 1024 output, without a border.
        Compositor::Window w;
        ASSERT_TRUE(compositor.wait_for_window("Vindarel", 5s, &w));
        EXPECT_EQ(w.app_id, "boxbench");
        EXPECT_EQ(w.border, "csd");
        EXPECT_TRUE(centred_run_window(w));
        x = w.x;
        y = w.y;
    }
    // weston places windows as it likes: there the picture is looked for.
    const auto at = c.kind == CompositorKind::sway ? std::optional(std::pair(x, y)) : std::nullopt;
    const Compositor::Shown shown = compositor.wait_until_shown(want, at, 10s);
    const Image& shot = shown.shot;
    ASSERT_FALSE(shot.pixels.empty()) << "no screenshot";
    ASSERT_TRUE(shown.found) << "the window is nowhere on the output";
    x = shown.x;
    y = shown.y;
    EXPECT_EQ(shown.wrong, 0) << "first difference at " << shown.first;
    // The picture above comes from the program's own generator and colour
    // code; these come from numbers written down.
    EXPECT_EQ(differences_from_known(boxes), "") << "the expected picture's boxes are not the run's";
    const auto in_colour = [&](int bx, int by, int width, int height, std::uint32_t colour) {
        long matching = 0;
        for (int row = y + by; row < y + by + height; ++row)
            for (int column = x + bx; column < x + bx + width; ++column)
                matching += shot.pixels[static_cast<std::size_t>(row) * shot.width + column] == colour;
        return matching;
    };
    EXPECT_EQ(last_box_on_top(in_colour), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, Pixels,
                         ::testing::Values(PixelCase{"Sway", CompositorKind::sway, false},
                                           PixelCase{"Weston", CompositorKind::weston, false},
                                           PixelCase{"SwayUnderCloseRequests", CompositorKind::sway, true}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

}  // namespace
