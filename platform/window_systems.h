// The one place that chooses the window system. On Linux the one binary
// holds two, chosen at start: Wayland when a compositor answers
// (WAYLAND_DISPLAY), X11 otherwise. The Windows and web builds hold one
// each, known when the layer is compiled, so its calls to them are direct
// ones: on the web that is what lets a wait inside an operation (the box,
// the canvas shown) suspend the run, which Asyncify cannot do across a
// call through a pointer.
#pragma once

#include "platform/platform.h"

#if defined(_WIN32)
#include "platform/win32/window_system.h"
#define BOXBENCH_ONE_WINDOW_SYSTEM 1
inline constexpr const WindowSystem& build_window_system = win32::window_system;

#elif defined(__EMSCRIPTEN__)
#include "platform/web/window_system.h"
#define BOXBENCH_ONE_WINDOW_SYSTEM 1
inline constexpr const WindowSystem& build_window_system = web::window_system;

#else
// Connects to a compositor if one answers; the table to use for the run.
const WindowSystem& choose_window_system();

#endif
