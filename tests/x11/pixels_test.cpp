// What the frames leave on the server, read back pixel by pixel, against an
// in-memory rendering of the same boxes and against the last box written
// down as numbers: on 24-, 16- and 30-bit TrueColor
// screens, and with close requests, keys and clicks thrown at the window.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/boxes.h"
#include "tests/support/hold.h"
#include "tests/support/known_boxes.h"
#include "tests/support/readback.h"
#include "tests/support/storm.h"
#include "tests/support/waits.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

struct PixelCase {
    const char* name;
    int depth;
    bool storm;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class Pixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(Pixels, WindowHoldsExactlyTheRenderedBoxes) {
    const PixelCase& c = GetParam();
    ServerOptions options;
    options.depth = c.depth;
    XSession x(options);
    ASSERT_TRUE(x.ok());
    // Under the storm the probe is held in its frames, which may last a
    // tenth of a second, until the storm is arriving.
    Process probe({built_binary("frame_probe")},
                  c.storm ? held_at_write(on_display(x.name()), early_in_the_frames) : on_display(x.name()));
    const Window window = x.wait_for_window("Vindarel", 10s);
    ASSERT_NE(window, None);
    std::unique_ptr<Storm> storm;
    if (c.storm) {
        ASSERT_TRUE(wait_until_held(probe.pid(), 60s)) << "the probe never reached its frames";
        storm = std::make_unique<Storm>(x.name(), window);
        EXPECT_TRUE(poll_until([&] { return storm->close_requests() > 0 && storm->failure().empty(); }, 30s))
            << storm->failure();
        let_go(probe.pid());
    }
    const bool drawn = probe.wait_for_output("drawn", 120s);
    if (storm) {
        storm->stop();
        EXPECT_GT(storm->close_requests(), 0);
    }
    ASSERT_TRUE(drawn) << probe.errors();
    ASSERT_TRUE(probe.running()) << "the close requests must not end the run";

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    ASSERT_EQ(attributes.width, 1000);
    ASSERT_EQ(attributes.height, 700);
    ASSERT_EQ(attributes.depth, c.depth);
    const std::vector<Box> boxes = run_boxes();
    std::string first;
    const long wrong = wrong_pixels(x.display(), window, render_boxes(boxes, 1000, 700), 1000, 700, first);
    EXPECT_EQ(wrong, 0) << "first difference at " << first;
    // The picture above comes from the program's own generator and colour
    // code; these come from numbers written down.
    EXPECT_EQ(differences_from_known(boxes), "") << "the expected picture's boxes are not the run's";
    const auto in_colour = [&](int bx, int by, int width, int height, std::uint32_t colour) {
        return pixels_in_colour(x.display(), window, bx, by, width, height, colour);
    };
    EXPECT_EQ(last_box_on_top(in_colour), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, Pixels,
                         ::testing::Values(PixelCase{"TrueColor24", 24, false}, PixelCase{"TrueColor16", 16, false},
                                           PixelCase{"TrueColor30", 30, false},
                                           PixelCase{"UnderCloseRequestsKeysAndClicks", 24, true}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

}  // namespace
