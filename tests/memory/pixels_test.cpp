// The memory backend's pixels after the run's frames, against the tests'
// own oracle, as every backend's window is checked: the in-memory
// rendering of tests/support/boxes.h, and the boxes written down as
// numbers (known_boxes.h). The run's frames go through the layer and the
// backend as in boxbench, in this process: the buffer is the window, and
// nothing but this process can read it back.
#include <gtest/gtest.h>

#include <string>

#include "benchmark/frames.h"
#include "benchmark/run.h"
#include "platform/memory/backend.h"
#include "platform/window_systems.h"
#include "tests/support/known_boxes.h"

namespace {

// A pixel of the buffer, x8r8g8b8, as 0x00BBGGRR.
std::uint32_t colour_at(const memory::WindowSlot& window, int x, int y) {
    const std::uint32_t p = window.pixels[static_cast<std::size_t>(y) * window.width + x];
    return (p >> 16 & 0xffu) | (p & 0xff00u) | (p & 0xffu) << 16;
}

TEST(Memory, TheRunsFramesLeaveTheOraclesPictureAndACompleteRun) {
    constexpr const WindowSystem& ws = memory::window_system;
    std::string why;
    ASSERT_NE(pick_window_system("memory", why), candidate_count) << why;
    ws.start_platform();
    ws.open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);
    std::int64_t ns = 0;
    tick_reading<ws>(ns);
    run_frames<ws>();
    tick_reading<ws>(ns);
    EXPECT_EQ(result_mark(), "") << "every frame reached the buffer and both barriers completed";

    const memory::WindowSlot& window = memory::windows[0];
    ASSERT_NE(window.pixels, nullptr);
    ASSERT_EQ(window.width, 1000);
    ASSERT_EQ(window.height, 700);
    const std::vector<Box> boxes = run_boxes();
    EXPECT_EQ(differences_from_known(boxes), "") << "the expected picture's boxes are not the run's";
    const std::vector<std::uint32_t> expected = render_boxes(boxes, 1000, 700);
    long wrong = 0;
    std::string first;
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x)
            if (colour_at(window, x, y) != expected[static_cast<std::size_t>(y) * 1000 + x] && wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y);
    EXPECT_EQ(wrong, 0) << "pixels unlike the oracle's, the first at (" << first << ")";
    EXPECT_EQ(last_box_on_top([&](int x0, int y0, int width, int height, std::uint32_t colour) {
                  long count = 0;
                  for (int y = y0; y < y0 + height; ++y)
                      for (int x = x0; x < x0 + width; ++x)
                          count += x >= 0 && y >= 0 && x < 1000 && y < 700 && colour_at(window, x, y) == colour;
                  return count;
              }),
              "");
    ws.close_window(0);
}

}  // namespace
