// The memory backend's operations as the run calls them: the run's boxes
// filled with pixman into a buffer in memory, with no window system, no
// server and no screen. It gives what the workload costs this machine at
// the least (`boxbench --window-system memory --print`), the ceiling that
// numbers from other window systems and other machines are read against.
// Run only when named: it shows nothing.
#pragma once

#include <string>

#include "platform/shared/standard_error.h"
#include "platform/shared/no_presentation.h"
#include "platform/window_system.h"

namespace memory {

// The probe: always ready, there is nothing to connect to.
Probed probe(std::string& why);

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
WindowSystem::EndPlatform end_platform;

inline constexpr WindowSystem window_system = {
    .name = "memory",
    .build = "memory",
    .has_box = false,
    .has_screen = false,
    .has_window_manager = false,
    .start_platform = start_platform,     // process.cpp
    .open_window = open_window,           // window.cpp
    .read_ticks = read_ticks,             // ticks.cpp
    .read_processor_times = read_processor_times, // ticks.cpp
    .dispatch_event = dispatch_event,     // window.cpp
    .begin_drawing = begin_drawing,       // drawing.cpp
    .fill_box = fill_box,                 // drawing.cpp
    .end_drawing = end_drawing,           // drawing.cpp
    .end_presented_drawing = end_drawing,  // drawing.cpp: nothing to ask
    .close_window = close_window,         // window.cpp
    .show_message = show_message,         // message_box.cpp
    .read_conditions = read_conditions,   // conditions.cpp
    .read_presentation = read_no_presentation,  // platform/shared/no_presentation.cpp
    .write_error = write_standard_error,  // platform/shared/standard_error.cpp
    .end_platform = end_platform,         // process.cpp
};

}  // namespace memory
