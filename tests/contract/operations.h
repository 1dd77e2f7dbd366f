// Operations of the types the contract names, for tables built by
// tables.cmake; declared only, since those tables are compiled, never linked.
#pragma once

#include "platform/window_system.h"

namespace contract {

WindowSystem::StartPlatform start_platform;
WindowSystem::OpenWindow open_window;
WindowSystem::ReadTicks read_ticks;
WindowSystem::ReadProcessorTimes read_processor_times;
WindowSystem::DispatchEvent dispatch_event;
WindowSystem::BeginDrawing begin_drawing;
WindowSystem::FillBox fill_box;
WindowSystem::EndDrawing end_drawing;
WindowSystem::EndDrawing end_presented_drawing;
WindowSystem::CloseWindow close_window;
WindowSystem::ShowMessage show_message;
WindowSystem::ReadConditions read_conditions;
WindowSystem::ReadPresentation read_presentation;
WindowSystem::WriteError write_error;
WindowSystem::EndPlatform end_platform;

}  // namespace contract
