// State shared by the files of the Win32 backend. Start reading at
// window_system.h (the table of operations), then process.cpp (start,
// failures, end), window.cpp, drawing.cpp, ticks.cpp and message_box.cpp.
#pragma once

#include <windows.h>

#include "window_system.h"

namespace win32 {

// A numbered window and the class registered for it alone.
struct WindowSlot {
    HWND handle = nullptr;
    ATOM window_class = 0;
};

extern WindowSlot windows[max_windows];

// The slot of an open window, or null.
WindowSlot* open_slot(int number);

// Ends the drawing context if it is on `window`, which is about to go.
void end_drawing_on(HWND window);

// "CALL failed with error N (the system's text for it)", in `text`.
void describe_failed_call(const char* call, DWORD code, char (&text)[400]);

// Records that `call` failed, with GetLastError's code and the system's
// text for it; it never stops the run.
void record_failed_call(const char* call);

// The same for calls that return their own error code (HRESULTs).
void record_failed_call_code(const char* call, DWORD code);

// Gives standard output and error that lead nowhere to the console of the
// process that started this one, where there is one (console.cpp). It
// runs before main(), whose options may answer on standard output.
void use_parent_console();

}  // namespace win32
