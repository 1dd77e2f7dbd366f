// The web backend's operations as the run calls them: canvases on the
// page drawn through their 2D context, a <dialog> for the result box.
#pragma once

#include "platform/shared/no_presentation.h"
#include "platform/window_system.h"

namespace web {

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
WindowSystem::CloseWindow close_window;
WindowSystem::ShowMessage show_message;
WindowSystem::ReadConditions read_conditions;
WindowSystem::WriteError write_error;
WindowSystem::EndPlatform end_platform;

inline constexpr WindowSystem window_system = {
    .name = "browser",
    .build = "web",
    .has_box = true,
    .has_screen = true,
    .has_window_manager = false,
    .start_platform = start_platform,  // process.cpp
    .open_window = open_window,        // window.cpp
    .read_ticks = read_ticks,          // ticks.cpp
    .read_processor_times = read_processor_times, // ticks.cpp
    .dispatch_event = dispatch_event,  // window.cpp
    .begin_drawing = begin_drawing,    // drawing.cpp
    .fill_box = fill_box,              // drawing.cpp
    .end_drawing = end_drawing,        // drawing.cpp
    .end_presented_drawing = end_drawing,  // drawing.cpp: nothing to ask
    .close_window = close_window,      // window.cpp
    .show_message = show_message,      // message_box.cpp
    .read_conditions = read_conditions,// conditions.cpp
    .read_presentation = read_no_presentation,  // platform/shared/no_presentation.cpp
    .write_error = write_error,        // process.cpp
    .end_platform = end_platform,      // process.cpp
};

}  // namespace web
