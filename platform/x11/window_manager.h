// Negotiating with the window manager: whether one runs and what it
// supports, where it puts a window and what it draws around it, the focus,
// and server timestamps for its requests. The run's window and the result
// box both use it; window_manager.cpp holds the code. The Wayland backend
// has no such file: there the compositor manages windows and xdg-shell
// leaves a client nothing to negotiate.
#pragma once

#include <X11/Xlib.h>

#include "backend.h"

namespace x11 {

// Whether some window manager announces itself on the root window.
bool window_manager_running();

// Whether the running window manager lists `hint` in _NET_SUPPORTED.
bool window_manager_supports(Atom hint);

// A server timestamp, for requests that must not say CurrentTime: a
// zero-length change to a property of `window` (which selects
// PropertyChangeMask) and the time of its PropertyNotify. CurrentTime when
// none came within a short bound.
Time server_time(Window window);

// The frame the window manager will draw around `window`, asked for before
// the window is mapped (_NET_REQUEST_FRAME_EXTENTS); all zero where the
// window manager does not say within a short bound. `window` selects
// PropertyChangeMask.
struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};
Extents frame_extents_before_map(Window window);

// After the map of a run's window, makes sure it is where it asked to be
// (`where`) with nothing drawn around it. A window manager that placed it
// elsewhere (i3 puts a floating window where its title bar would have been)
// is asked once to move it; one that framed it loses it: the window is
// withdrawn and mapped again override-redirect. A window manager may keep
// its own place for it (a compositor placing Xwayland windows): that is its
// choice, and the run goes on. Events that come meanwhile are handled.
void ensure_unframed_at(WindowSlot& slot, const Rect& where);

// After the map of the result box: moves `window` so that its frame, as
// the window manager drew it, is centred on the primary monitor. `asked` is
// where it asked to be. Window managers read a requested position as the
// frame's corner or as the client's; a shift by the difference means the
// same to both. The window's events stay queued for the box's own loop.
void centre_frame(Window window, const Rect& asked);

// Gives `window` the keyboard focus as a well-behaved client asks for it:
// from the window manager with _NET_ACTIVE_WINDOW and the timestamp, or
// directly when there is no window manager.
void activate(Window window, Time time);

}  // namespace x11
