// The web backend's operations as the layer calls them: canvases on the
// page drawn through their 2D context, a <dialog> for the result box.
#pragma once

#include "backend.h"

namespace web {

inline constexpr WindowSystem window_system = {
    .name = "browser",
    .build = "web",
    .start_platform = start_platform,  // process.cpp
    .open_window = open_window,        // window.cpp
    .read_ticks = read_ticks,          // ticks.cpp
    .dispatch_event = dispatch_event,  // window.cpp
    .begin_drawing = begin_drawing,    // drawing.cpp
    .fill_box = fill_box,              // drawing.cpp
    .end_drawing = end_drawing,        // drawing.cpp
    .close_window = close_window,      // window.cpp
    .show_message = show_message,      // message_box.cpp
    .read_conditions = read_conditions,// conditions.cpp
    .write_error = write_error,        // process.cpp
    .end_platform = end_platform,      // process.cpp
};

}  // namespace web
