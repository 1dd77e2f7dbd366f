// What the frames leave on the server, read back pixel by pixel, against an
// in-memory rendering of the same boxes: on 24-, 16- and 30-bit TrueColor
// screens, and with close requests, keys and clicks thrown at the window.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cmath>

#include "tests/support/boxes.h"
#include "tests/support/storm.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// The nearest level of a channel the visual can show.
unsigned long channel(std::uint32_t value8, unsigned long mask) {
    int shift = 0;
    while (!((mask >> shift) & 1ul)) ++shift;
    const unsigned long levels = mask >> shift;
    return static_cast<unsigned long>(std::lround(value8 * static_cast<double>(levels) / 255.0)) << shift;
}

unsigned long expected_pixel(std::uint32_t colour, const Visual* v) {
    return channel(colour & 0xff, v->red_mask) | channel((colour >> 8) & 0xff, v->green_mask) |
           channel((colour >> 16) & 0xff, v->blue_mask);
}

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
    Process probe({built_binary("frame_probe")}, x.name());
    const Window window = x.wait_for_window("Vindarel", 10s);
    ASSERT_NE(window, None);
    Storm* storm = c.storm ? new Storm(x.name(), window) : nullptr;
    const bool drawn = probe.wait_for_output("drawn", 120s);
    int close_requests = 0;
    if (storm) {
        storm->stop();
        close_requests = storm->close_requests();
        delete storm;
        EXPECT_GT(close_requests, 0);
    }
    ASSERT_TRUE(drawn) << probe.errors();
    ASSERT_TRUE(probe.running()) << "the close requests must not end the run";

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    ASSERT_EQ(attributes.width, 1000);
    ASSERT_EQ(attributes.height, 700);
    ASSERT_EQ(attributes.depth, c.depth);
    XImage* image = XGetImage(x.display(), window, 0, 0, 1000, 700, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);

    const std::vector<std::uint32_t> expected = render_boxes(run_boxes(), 1000, 700);
    long wrong = 0;
    std::string first;
    for (int y = 0; y < 700; ++y) {
        for (int xx = 0; xx < 1000; ++xx) {
            const unsigned long want = expected_pixel(expected[static_cast<std::size_t>(y) * 1000 + xx], attributes.visual);
            const unsigned long got = XGetPixel(image, xx, y);
            if (got != want && wrong++ == 0)
                first = "(" + std::to_string(xx) + ", " + std::to_string(y) + "): got " + std::to_string(got) +
                        ", want " + std::to_string(want);
        }
    }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0) << "first difference at " << first;
}

INSTANTIATE_TEST_SUITE_P(Screens, Pixels,
                         ::testing::Values(PixelCase{"TrueColor24", 24, false}, PixelCase{"TrueColor16", 16, false},
                                           PixelCase{"TrueColor30", 30, false},
                                           PixelCase{"UnderCloseRequestsKeysAndClicks", 24, true}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

}  // namespace
