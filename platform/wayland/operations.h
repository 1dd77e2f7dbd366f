// The Wayland backend's versions of the operations in platform/platform.h,
// which describes each one, and the connection attempt that decides
// whether they are used. platform/window_systems.cpp puts them in the
// table the run goes through; they are defined in display.cpp (connect,
// start, end), window.cpp, drawing.cpp, ticks.cpp and message_box.cpp.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace wayland {

// Connects to the compositor named by WAYLAND_DISPLAY and binds its
// globals, keeping the connection for the run; false when the variable is
// unset or empty, no compositor answers, or it lacks wl_compositor 4,
// wl_shm or xdg_wm_base (which it says on standard error). Unlike libwayland's own default, an unset variable
// does not mean "wayland-0": a program started from an X session with no
// compositor around must not find one by accident.
bool connect_to_compositor();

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

}  // namespace wayland
