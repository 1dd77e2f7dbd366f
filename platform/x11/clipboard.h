// The CLIPBOARD selection, owned by a window of ours while it holds text.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11 {

// Takes the CLIPBOARD for `owner` at the time of the event that asked for
// it, offering `latin1` as UTF8_STRING, STRING and TEXT.
void clipboard_take(Window owner, Time time, const std::string& latin1);

// Answers SelectionRequest and notes SelectionClear; false for other events.
bool clipboard_handle(const XEvent& event);

// Forgets the text (the owner window is about to go).
void clipboard_release();

}  // namespace x11
