// The CLIPBOARD selection, owned by a window of ours while it holds text,
// and handed to the desktop's clipboard manager before that window goes.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11 {

// Takes the CLIPBOARD for `owner` at the time of the event that asked for
// it, offering `latin1` as UTF8_STRING, STRING and TEXT.
void clipboard_take(Window owner, Time time, const std::string& latin1);

// Answers SelectionRequest and notes SelectionClear; false for other events.
bool clipboard_handle(const XEvent& event);

// When the text is still ours and a clipboard manager runs, asks it to keep
// the text (SAVE_TARGETS) and serves its requests until it answers, at most
// hand_over_timeout_ms. Without a manager it returns at once.
constexpr int hand_over_timeout_ms = 1000;
void clipboard_hand_over(Time time);

// Forgets the text (the owner window is about to go).
void clipboard_release();

}  // namespace x11
