// The state every file of the memory backend shares. Start reading at
// window_system.h (the table of operations), then window.cpp, drawing.cpp
// and ticks.cpp; process.cpp, message_box.cpp and conditions.cpp are short
// because there is no window system to start, show a box on or describe.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "platform/window_systems.h"

namespace memory {

// A window is its pixels: width x height of pixman's x8r8g8b8, rows one
// after another, nothing else.
struct WindowSlot {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

extern WindowSlot windows[max_windows];
extern const WindowSlot* context;  // the window of the open drawing context

// Always ready: there is nothing to connect to.
Probed probe(std::string& why);

// The operations of the table (window_system.h), with the types its
// members give them; platform/window_system.h says what each must do.
WindowSystem::StartPlatform start_platform;
WindowSystem::OpenWindow open_window;
WindowSystem::ReadTicks read_ticks;
WindowSystem::DispatchEvent dispatch_event;
WindowSystem::BeginDrawing begin_drawing;
WindowSystem::FillBox fill_box;
WindowSystem::EndDrawing end_drawing;
WindowSystem::CloseWindow close_window;
WindowSystem::ShowMessage show_message;
WindowSystem::ReadConditions read_conditions;
WindowSystem::EndPlatform end_platform;

}  // namespace memory
