// The X11 backend's operations as the layer calls them: Xlib windows and
// drawing, XRandR for the primary monitor, Xft for the result box.
#pragma once

#include "backend.h"
#include "platform/shared/standard_error.h"

namespace x11 {

inline constexpr WindowSystem window_system = {
    .name = "X11",
    .build = "x11",
    .start_platform = start_platform,      // display.cpp
    .open_window = open_window,            // window.cpp
    .read_ticks = read_ticks,              // ticks.cpp
    .dispatch_event = dispatch_event,      // window.cpp
    .begin_drawing = begin_drawing,        // drawing.cpp
    .fill_box = fill_box,                  // drawing.cpp
    .end_drawing = end_drawing,            // drawing.cpp
    .close_window = close_window,          // window.cpp
    .show_message = show_message,          // message_box.cpp
    .read_conditions = read_conditions,    // conditions.cpp
    .write_error = write_standard_error,   // platform/shared/standard_error.cpp
    .end_platform = end_platform,          // display.cpp
};

}  // namespace x11
