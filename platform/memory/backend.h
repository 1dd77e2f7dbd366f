// The state every file of the memory backend shares. Start reading at
// window_system.h (the table of operations), then window.cpp, drawing.cpp
// and ticks.cpp; process.cpp, message_box.cpp and conditions.cpp are short
// because there is no window system to start, show a box on or describe.
#pragma once

#include <cstdint>

#include "window_system.h"

namespace memory {

// A window is its pixels: width x height of pixman's x8r8g8b8, rows one
// after another, nothing else.
struct WindowSlot {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

extern WindowSlot windows[max_windows];
extern const WindowSlot* context;  // the window of the open drawing context

}  // namespace memory
