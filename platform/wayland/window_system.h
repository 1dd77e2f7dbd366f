// The Wayland backend's operations as the run calls them: xdg-shell
// windows, wl_shm buffers filled with pixman, cairo for the result box.
#pragma once

#include <string>

#include "platform/shared/standard_error.h"
#include "platform/window_system.h"

namespace wayland {

// The operations of the table below, with the contract's types;
// platform/window_system.h says what each must do.
WindowSystem::StartPlatform start_platform;
WindowSystem::OpenWindow open_window;
WindowSystem::ReadTicks read_ticks;
WindowSystem::ReadProcessorTimes read_processor_times;
WindowSystem::DispatchEvent dispatch_event;
WindowSystem::BeginDrawing begin_drawing;
WindowSystem::FillBox fill_box;
WindowSystem::EndDrawing end_drawing;
WindowSystem::EndDrawing end_presented_drawing;
WindowSystem::ReadPresentation read_presentation;
WindowSystem::CloseWindow close_window;
WindowSystem::ShowMessage show_message;
WindowSystem::ReadConditions read_conditions;
WindowSystem::EndPlatform end_platform;

// Connects to the compositor named by WAYLAND_DISPLAY and binds its
// globals, keeping the connection for the run; absent when the variable is
// unset or empty or no compositor answers, unusable when it lacks
// wl_compositor 4, wl_shm or xdg_wm_base. Unlike libwayland's own default,
// an unset variable does not mean "wayland-0": a program started from an
// X session with no compositor around must not find one by accident.
Probed connect_to_compositor(std::string& why);

inline constexpr WindowSystem window_system = {
    .name = "Wayland",
    .build = "wayland",
    .has_box = true,
    .has_screen = true,
    .has_window_manager = true,
    .start_platform = start_platform,      // display.cpp
    .open_window = open_window,            // window.cpp
    .read_ticks = read_ticks,              // ticks.cpp
    .read_processor_times = read_processor_times, // ticks.cpp
    .dispatch_event = dispatch_event,      // window.cpp
    .begin_drawing = begin_drawing,        // drawing.cpp
    .fill_box = fill_box,                  // drawing.cpp
    .end_drawing = end_drawing,            // drawing.cpp
    .end_presented_drawing = end_presented_drawing,  // presentation.cpp
    .close_window = close_window,          // window.cpp
    .show_message = show_message,          // message_box.cpp
    .read_conditions = read_conditions,    // conditions.cpp
    .read_presentation = read_presentation,  // presentation.cpp
    .write_error = write_standard_error,   // platform/shared/standard_error.cpp
    .end_platform = end_platform,          // display.cpp
};

}  // namespace wayland
