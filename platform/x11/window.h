// What window.cpp offers the rest of the backend besides the layer's
// operations: the properties of a top-level window, the wait for a map,
// and the handling of one event as the run handles it.
#pragma once

#include <X11/Xlib.h>

#include "backend.h"

namespace x11 {

// Sets the common properties of a top-level window: titles in WM_NAME and
// UTF-8 _NET_WM_NAME, WM_CLASS, WM_CLIENT_MACHINE and _NET_WM_PID, the
// protocols, and fixed-size, program-placed normal hints.
void set_top_level_properties(Window window, const char* title, const Rect& where);

// Handles events until the slot's window is viewable, at most a few
// seconds (recorded when it is not).
void wait_until_viewable(const WindowSlot& slot);

// Handles one event addressed to the numbered windows or the selection:
// close requests are queued, pings answered, map state tracked.
int handle_event(XEvent& event);

}  // namespace x11
