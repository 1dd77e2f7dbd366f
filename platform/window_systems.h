// One binary, two window systems: the X11 and Wayland backends each define
// the layer's operations under their own prefix (x11_, wayland_; see
// cmake/unix.cmake), and start_platform() picks one table of them for the
// whole run. The run's calls then go through that table: one indirect jump
// per operation, no test per call.
#pragma once

#include <cstdint>

#include "platform.h"

// The members are not named as the operations: those names are macros in
// the files compiled with a backend's prefix.
struct WindowSystem {
    void (*start)();
    void (*open)(int number, int x, int y, int width, int height, const char* title, WindowStyle style);
    std::int32_t (*ticks)();
    int (*dispatch)();
    void (*begin)(int number);
    void (*fill)(int x, int y, int width, int height, std::uint32_t colour);
    void (*end)();
    void (*close)(int number);
    void (*message)(const char* title, const char* text);
    void (*finish)();
};

extern const WindowSystem x11_window_system;
extern const WindowSystem wayland_window_system;

// Connects to the compositor named by WAYLAND_DISPLAY, keeping the
// connection for the run; false when the variable is unset or empty or no
// compositor answers. Unlike libwayland's own default, an unset variable
// does not mean "wayland-0": a program started from an X session with no
// compositor around must not find one by accident.
bool wayland_connect();
