// Where the run's window belongs on the tests' screens and outputs, all
// 1280 x 1024: 1000 x 700, centred, the client area itself at the centred
// place (no frame offset). Written once for every window system's tests.
#pragma once

#include <gtest/gtest.h>

inline constexpr int test_screen_width = 1280, test_screen_height = 1024;
inline constexpr int run_window_width = 1000, run_window_height = 700;

// `area`: anything with the client area's x, y, width and height
// (XSession::Geometry, Compositor::Window).
template <typename Area>
::testing::AssertionResult centred_run_window(const Area& area) {
    constexpr int x = (test_screen_width - run_window_width) / 2, y = (test_screen_height - run_window_height) / 2;
    if (area.x == x && area.y == y && area.width == run_window_width && area.height == run_window_height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << area.width << " x " << area.height << " at (" << area.x << ", " << area.y
                                         << "), not " << run_window_width << " x " << run_window_height << " at ("
                                         << x << ", " << y << ")";
}
