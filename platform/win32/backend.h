// State shared by the files of the Win32 backend. Start reading at
// process.cpp (start, failures, end), then window.cpp, drawing.cpp,
// ticks.cpp and message_box.cpp.
#pragma once

#include <windows.h>

namespace win32 {

constexpr int max_windows = 8;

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

// Records that `call` failed, with GetLastError's code and the system's text
// for it, to report at the end of the run; it never stops the run.
void record_failure(const char* call);

// The same for calls that return their own error code (HRESULTs).
void record_failure_code(const char* call, DWORD code);

// Writes to standard error when the process has one (a GUI program
// started from a console or with its error output redirected).
void write_to_standard_error(const char* text, DWORD length);

}  // namespace win32
