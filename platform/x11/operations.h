// The X11 backend's versions of the operations in platform/platform.h,
// which describes each one. platform/window_systems.cpp puts them in the
// table the run goes through when no Wayland compositor answers; they are
// defined in display.cpp (start, end), window.cpp, drawing.cpp, ticks.cpp
// and message_box.cpp.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace x11 {

void start_platform();
void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style);
std::int32_t read_ticks();
int dispatch_event();
void begin_drawing(int number);
void fill_box(int x, int y, int width, int height, std::uint32_t colour);
void end_drawing();
void close_window(int number);
void show_message(const char* title, const char* text);
[[noreturn]] void end_platform();

}  // namespace x11
