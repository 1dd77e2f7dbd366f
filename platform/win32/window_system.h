// The Win32 backend's operations as the layer calls them: user32 windows
// and messages, GDI drawing, the system's message box.
#pragma once

#include "backend.h"

namespace win32 {

inline constexpr WindowSystem window_system = {
    .name = "Win32",
    .build = "win32",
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

}  // namespace win32
