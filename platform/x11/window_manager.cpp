// Negotiating with the window manager (see window_manager.h). Window
// managers differ in what they do to a new window: some frame it although
// it asked for no decorations, some place it elsewhere, some move it after
// the map; each step here reads what happened and waits, within a bound,
// for the window manager to finish before it acts again. Start reading at
// ensure_unframed_at() and centre_frame().
#include "window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>

#include "backend.h"
#include "monitor.h"
#include "window.h"

namespace x11 {

namespace {

// How long the window manager may take to move a window or to let it go.
constexpr int move_timeout_ms = 2000;
// How long a window manager may take to answer a property change or a
// request for frame extents; both come back at once from a live one.
constexpr int answer_timeout_ms = 500;
constexpr int centring_rounds = 3;
// How long the placement must stay unchanged to count as still.
constexpr int quiet_slice_ms = 60;

// Asks `done` every `slice_ms` until it holds or `timeout_ms` has passed;
// whether it held. Meanwhile the events that come are handled as the run
// handles them, or, for a window that has its own loop (the result box),
// kept queued for it.
enum class Events { handle, keep_queued };
template <typename Done>
bool wait_until(Done done, int timeout_ms, Events events = Events::handle, int slice_ms = 20) {
    const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms);
    for (;;) {
        while (events == Events::handle && connected() && XPending(conn.display) > 0) {
            XEvent event;
            XNextEvent(conn.display, &event);
            handle_event(event);
        }
        if (!connected()) return false;
        if (done()) return true;
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline) return false;
        const int slice = static_cast<int>(std::min<std::uint64_t>(deadline - now, slice_ms));
        if (events == Events::handle) {
            wait_for_input(slice);
        } else {
            poll(nullptr, 0, slice);
        }
    }
}

// Where the window's client area is on the root, and the outermost window
// that holds it: the frame, where a window manager has put one around it.
struct Placement {
    Rect client{}, outer{};
    int border = 0;
    Window parent = None;
    bool viewable = false;  // mapped, and so is every window around it
};

Placement placement_of(Window window) {
    Placement p;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(conn.display, window, &a)) return p;
    Window child;
    XTranslateCoordinates(conn.display, window, conn.root, 0, 0, &p.client.x, &p.client.y, &child);
    p.client.width = a.width;
    p.client.height = a.height;
    p.border = a.border_width;
    p.viewable = a.map_state == IsViewable;
    p.outer = p.client;
    Window top = window;
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(conn.display, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (top == window) p.parent = parent;
        if (parent == root || parent == None) break;
        top = parent;
    }
    if (top != window && XGetWindowAttributes(conn.display, top, &a))
        p.outer = Rect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    return p;
}

bool same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Whether anything is drawn around the client area: a border of its own
// (set by a window manager) or a frame larger than it.
bool framed(const Placement& p) { return p.border != 0 || !same(p.outer, p.client); }

Extents property_extents(Window window) {
    Extents extents;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(conn.display, window, conn.atoms.net_frame_extents, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* v = reinterpret_cast<long*>(data);
        extents = Extents{v[0], v[1], v[2], v[3]};
    }
    if (data) XFree(data);
    return extents;
}

// The frame as drawn: the client area grown by _NET_FRAME_EXTENTS where the
// window manager sets them (they leave out invisible borders and shadows),
// else the outermost window around it.
Rect visible_frame(Window window) {
    const Placement p = placement_of(window);
    const Extents e = property_extents(window);
    if (e.left == 0 && e.right == 0 && e.top == 0 && e.bottom == 0) return p.outer;
    return Rect{p.client.x - static_cast<int>(e.left), p.client.y - static_cast<int>(e.top),
                p.client.width + static_cast<int>(e.left + e.right),
                p.client.height + static_cast<int>(e.top + e.bottom)};
}

// A frame smaller than the client has not been laid out yet: kwin maps
// its frame at 1 x 1 in the corner and sizes and places it a moment later.
bool frame_holds_client(const Placement& p) {
    return p.outer.x <= p.client.x && p.outer.y <= p.client.y &&
           p.outer.x + p.outer.width >= p.client.x + p.client.width &&
           p.outer.y + p.outer.height >= p.client.y + p.client.height;
}

// The window's placement once the window manager has stopped changing it:
// some frame and move a window after they map it (awesome maps the client
// first, and adds the title bar and border from its rules before it maps
// the frame). The window must be viewable, and two readings a slice apart
// must agree, within a bound.
Placement placement_once_still(Window window, Events events) {
    Placement before = placement_of(window);
    Rect before_frame = visible_frame(window);
    wait_until(
        [&] {
            const Placement now = placement_of(window);
            const Rect now_frame = visible_frame(window);
            const bool still = now.viewable && frame_holds_client(now) && same(now.client, before.client) &&
                               same(now.outer, before.outer) && same(now_frame, before_frame) &&
                               now.border == before.border;
            before = now;
            before_frame = now_frame;
            return still;
        },
        move_timeout_ms, events, quiet_slice_ms);
    return before;
}

long window_state(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    if (XGetWindowProperty(conn.display, window, conn.atoms.wm_state, 0, 2, False, conn.atoms.wm_state, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

// A window manager that frames the window although it asked for no
// decorations (awesome's packaged configuration gives every normal window
// a title bar and a border) gets it taken back: withdrawn, made
// override-redirect and mapped again at its place, so the window the
// frames are drawn on is the borderless one. It then has no taskbar entry
// and no close button, which a framed window would not keep either.
void take_from_window_manager(WindowSlot& slot, const Rect& where) {
    XWithdrawWindow(conn.display, slot.id, conn.screen);
    const bool released = wait_until(
        [&] { return placement_of(slot.id).parent == conn.root && window_state(slot.id) == WithdrawnState; },
        move_timeout_ms);
    if (!released) record_failure("the window manager did not let the framed window go in time");
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(conn.display, slot.id, CWOverrideRedirect, &attributes);
    XMoveWindow(conn.display, slot.id, where.x, where.y);
    slot.viewable = false;
    XMapRaised(conn.display, slot.id);
    wait_until_viewable(slot);
}

// The next PropertyNotify of `property` on `window`, leaving every other
// event queued; false when none came within `timeout_ms`.
bool next_property_change(Window window, Atom property, int timeout_ms, XPropertyEvent& found) {
    struct Wanted {
        Window window;
        Atom property;
    } wanted{window, property};
    auto matches = [](Display*, XEvent* event, XPointer arg) -> Bool {
        const Wanted* w = reinterpret_cast<const Wanted*>(arg);
        return event->type == PropertyNotify && event->xproperty.window == w->window &&
               event->xproperty.atom == w->property;
    };
    const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms);
    for (;;) {
        XEvent event;
        if (!connected()) return false;
        if (XCheckIfEvent(conn.display, &event, matches, reinterpret_cast<XPointer>(&wanted))) {
            found = event.xproperty;
            return true;
        }
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline) return false;
        // Only the socket is watched: events already queued are not ours.
        pollfd fd{ConnectionNumber(conn.display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 20)));
    }
}

}  // namespace

bool window_manager_running() {
    if (!connected()) return false;
    auto check = [](Window on) -> Window {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window found = None;
        if (XGetWindowProperty(conn.display, on, conn.atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return found;
    };
    // A stale property from a window manager that has gone names a window
    // that no longer points at itself.
    const Window child = check(conn.root);
    return child != None && check(child) == child;
}

bool window_manager_supports(Atom hint) {
    if (!window_manager_running()) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(conn.display, conn.root, conn.atoms.net_supported, 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count && !found; ++i) found = reinterpret_cast<Atom*>(data)[i] == hint;
    if (data) XFree(data);
    return found;
}

Time server_time(Window window) {
    if (!connected()) return CurrentTime;
    XChangeProperty(conn.display, window, conn.atoms.boxbench_timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XFlush(conn.display);
    XPropertyEvent event;
    return next_property_change(window, conn.atoms.boxbench_timestamp, answer_timeout_ms, event) ? event.time : CurrentTime;
}

Extents frame_extents_before_map(Window window) {
    Extents extents;
    if (!connected() || !window_manager_supports(conn.atoms.net_request_frame_extents)) return extents;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = conn.atoms.net_request_frame_extents;
    request.xclient.format = 32;
    XSendEvent(conn.display, conn.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(conn.display);
    XPropertyEvent event;
    if (!next_property_change(window, conn.atoms.net_frame_extents, answer_timeout_ms, event)) return extents;
    return property_extents(window);
}

void ensure_unframed_at(WindowSlot& slot, const Rect& where) {
    const Placement p = placement_once_still(slot.id, Events::handle);
    if (framed(p)) {
        take_from_window_manager(slot, where);
        return;
    }
    if (p.client.x == where.x && p.client.y == where.y) return;
    XMoveWindow(conn.display, slot.id, where.x, where.y);
    wait_until(
        [&] {
            const Placement now = placement_of(slot.id);
            return now.client.x == where.x && now.client.y == where.y;
        },
        move_timeout_ms);
}

void centre_frame(Window window, const Rect& asked) {
    if (!connected() || !window_manager_running()) return;
    const Rect monitor = primary_monitor();
    // Window managers do not all read a move the way they read the first
    // placement (i3 takes the first as the frame's corner, a move as the
    // client's): a few rounds of measuring and shifting reach the spot.
    Rect request = asked;
    placement_once_still(window, Events::keep_queued);
    for (int round = 0; round < centring_rounds; ++round) {
        const Rect frame = visible_frame(window);
        const int dx = monitor.x + (monitor.width - frame.width) / 2 - frame.x;
        const int dy = monitor.y + (monitor.height - frame.height) / 2 - frame.y;
        if (dx == 0 && dy == 0) return;
        request.x += dx;
        request.y += dy;
        XMoveWindow(conn.display, window, request.x, request.y);
        // A window manager that does not move dialogs ends the rounds.
        if (!wait_until([&] { return !same(visible_frame(window), frame); }, answer_timeout_ms, Events::keep_queued))
            return;
    }
}

void activate(Window window, Time time) {
    if (!connected()) return;
    if (!window_manager_running()) {
        XSetInputFocus(conn.display, window, RevertToParent, time);
        return;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = conn.atoms.net_active_window;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1;  // from an application
    request.xclient.data.l[1] = static_cast<long>(time);
    request.xclient.data.l[2] = None;  // none of ours is active: the run's window is gone
    XSendEvent(conn.display, conn.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(conn.display);
}

}  // namespace x11
