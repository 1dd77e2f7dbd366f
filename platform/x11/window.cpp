// The run's windows: numbered top-level windows (open_window,
// close_window), the properties every top-level window of ours carries,
// and the event handling they share with the result box (dispatch_event,
// handle_event). What a window manager then does with a window is
// window_manager.cpp's business.
#include "window.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "backend.h"
#include "monitor.h"
#include "platform/shared/event_queue.h"
#include "platform/shared/text_encoding.h"
#include "window_manager.h"

namespace x11 {

namespace {

// How long open_window() waits for the window to reach the screen.
constexpr int map_timeout_ms = 3000;

WindowSlot* slot_of(Window window) {
    for (WindowSlot& slot : conn.windows)
        if (slot.id == window && window != None) return &slot;
    return nullptr;
}

// _MOTIF_WM_HINTS with only the decorations field in use, set to none:
// the de facto way to ask any window manager for an undecorated window.
void remove_decorations(Window window) {
    constexpr long decorations_flag = 1L << 1;
    long hints[5] = {decorations_flag, 0, 0, 0, 0};
    XChangeProperty(conn.display, window, conn.atoms.motif_wm_hints, conn.atoms.motif_wm_hints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

}  // namespace

void wait_until_viewable(const WindowSlot& slot) {
    const std::uint64_t deadline = monotonic_ms() + map_timeout_ms;
    while (!slot.viewable && connected()) {
        const std::uint64_t now = monotonic_ms();
        if (now >= deadline || !wait_for_input(static_cast<int>(deadline - now))) break;
        while (!slot.viewable && connected() && XPending(conn.display) > 0) {
            XEvent event;
            XNextEvent(conn.display, &event);
            handle_event(event);
        }
    }
    if (!slot.viewable) record_failure("the window did not reach the screen in time");
}

void set_top_level_properties(Window window, const char* title, const Rect& where) {
    XTextProperty name;
    char* list[] = {const_cast<char*>(title)};
    const bool has_name = XStringListToTextProperty(list, 1, &name) != 0;

    XSizeHints size{};
    size.flags = USPosition | PPosition | PMinSize | PMaxSize;
    size.x = where.x;
    size.y = where.y;
    size.width = size.min_width = size.max_width = where.width;
    size.height = size.min_height = size.max_height = where.height;

    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;

    char res_name[] = "boxbench";
    char res_class[] = "Boxbench";
    XClassHint klass{res_name, res_class};

    // Also sets WM_CLIENT_MACHINE, which _NET_WM_PID needs to be meaningful.
    XSetWMProperties(conn.display, window, has_name ? &name : nullptr, has_name ? &name : nullptr, nullptr, 0,
                     &size, &wm, &klass);
    if (has_name) XFree(name.value);

    const std::string utf8 = utf8_from_latin1(title);
    XChangeProperty(conn.display, window, conn.atoms.net_wm_name, conn.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    long pid = static_cast<long>(getpid());
    XChangeProperty(conn.display, window, conn.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    Atom protocols[] = {conn.atoms.wm_delete_window, conn.atoms.net_wm_ping};
    XSetWMProtocols(conn.display, window, protocols, 2);
}

int handle_event(XEvent& event) {
    WindowSlot* slot = slot_of(event.xany.window);
    switch (event.type) {
        case ClientMessage:
            if (event.xclient.message_type != conn.atoms.wm_protocols) return event_other;
            if (static_cast<Atom>(event.xclient.data.l[0]) == conn.atoms.net_wm_ping) {
                XEvent reply = event;
                reply.xclient.window = conn.root;
                XSendEvent(conn.display, conn.root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                           &reply);
            } else if (static_cast<Atom>(event.xclient.data.l[0]) == conn.atoms.wm_delete_window && slot) {
                // The window stays; the request only becomes an event.
                queue_event(event_close);
            }
            return event_other;
        case Expose:
        case VisibilityNotify:
            // The server has already painted the background colour back.
            if (slot) slot->viewable = slot->shown = true;
            return event_other;
        case UnmapNotify:
        case DestroyNotify:
            if (slot && event.xany.window == slot->id) slot->viewable = false;
            // Our own close_window() empties the slot first: this was another client.
            if (slot && event.type == DestroyNotify && event.xdestroywindow.window == slot->id)
                record_drawing_stopped("the window was destroyed by another client");
            return event_other;
        case MappingNotify:
            // Keys are looked up in Xlib's copy of the keymap: renew it.
            XRefreshKeyboardMapping(&event.xmapping);
            return event_other;
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
            return event_input;
        default:
            return event_other;
    }
}


void open_window(int number, int, int, int width, int height, const char* title, WindowStyle) {
    if (!connected() || number < 0 || number >= max_windows) return;
    close_window(number);

    // The requested position is ignored: a popup is centred on the primary
    // monitor, its size first clamped to it, halves truncated.
    const Rect monitor = primary_monitor();
    Rect where;
    where.width = std::max(1, std::min(width, monitor.width));
    where.height = std::max(1, std::min(height, monitor.height));
    where.x = monitor.x + (monitor.width - where.width) / 2;
    where.y = monitor.y + (monitor.height - where.height) / 2;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = to_pixel(conn.format, button_face);
    attributes.border_pixel = 0;
    attributes.colormap = conn.colormap;
    attributes.cursor = XCreateFontCursor(conn.display, XC_left_ptr);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                            FocusChangeMask;
    const Window window =
        XCreateWindow(conn.display, conn.root, where.x, where.y, static_cast<unsigned>(where.width),
                      static_cast<unsigned>(where.height), 0, conn.depth, InputOutput, conn.visual,
                      CWBackPixel | CWBorderPixel | CWColormap | CWCursor | CWEventMask, &attributes);
    XFreeCursor(conn.display, attributes.cursor);

    set_top_level_properties(window, title, where);
    remove_decorations(window);

    WindowSlot& slot = conn.windows[number];
    slot.id = window;
    slot.gc = xcb_generate_id(conn.xcb);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(to_pixel(conn.format, 0)), 0};
    xcb_create_gc(conn.xcb, slot.gc, static_cast<xcb_drawable_t>(window), XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
    slot.viewable = false;

    XMapWindow(conn.display, window);
    wait_until_viewable(slot);
    if (slot.viewable && window_manager_running()) ensure_unframed_at(slot, where);
}

void close_window(int number) {
    if (number < 0 || number >= max_windows) return;
    WindowSlot& slot = conn.windows[number];
    if (slot.id == None) return;
    if (conn.context == &slot) conn.context = nullptr;
    if (connected()) {
        xcb_free_gc(conn.xcb, slot.gc);
        XDestroyWindow(conn.display, slot.id);
        XFlush(conn.display);
    }
    slot = WindowSlot{};
}

namespace {

// Apart, so that a frame that finds nothing waiting, as almost all do,
// sets no event aside on its stack.
__attribute__((noinline)) int handle_next_event() {
    XEvent event;
    XNextEvent(conn.display, &event);
    return handle_event(event);
}

// An event XCB has read and Xlib has not taken, in Xlib's form: the
// fields handle_event() reads, for the types it reads them of; of the
// rest, the type. Made by hand rather than by Xlib's converters, which
// would count the event against sequence numbers Xlib has not yet been
// told of (the frames' requests) and take it for a lost one.
XEvent xlib_form(const xcb_generic_event_t* wire) {
    XEvent event{};
    event.type = wire->response_type & 0x7f;
    event.xany.send_event = (wire->response_type & 0x80) != 0;
    event.xany.display = conn.display;
    switch (event.type) {
        case ClientMessage: {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(wire);
            event.xclient.window = e->window;
            event.xclient.message_type = e->type;
            event.xclient.format = e->format;
            for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = static_cast<long>(e->data.data32[i]);
            break;
        }
        case Expose:
            event.xexpose.window = reinterpret_cast<const xcb_expose_event_t*>(wire)->window;
            break;
        case VisibilityNotify:
            event.xvisibility.window = reinterpret_cast<const xcb_visibility_notify_event_t*>(wire)->window;
            break;
        case UnmapNotify: {
            const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(wire);
            event.xunmap.event = e->event;
            event.xunmap.window = e->window;
            break;
        }
        case DestroyNotify: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(wire);
            event.xdestroywindow.event = e->event;
            event.xdestroywindow.window = e->window;
            break;
        }
        case MappingNotify: {
            const auto* e = reinterpret_cast<const xcb_mapping_notify_event_t*>(wire);
            event.xmapping.request = e->request;
            event.xmapping.first_keycode = e->first_keycode;
            event.xmapping.count = e->count;
            break;
        }
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
            event.xany.window = reinterpret_cast<const xcb_key_press_event_t*>(wire)->event;
            break;
        default:
            break;
    }
    return event;
}

// Handles an event or error XCB has read, as its Xlib counterpart is.
__attribute__((noinline)) int handle_read_event(xcb_generic_event_t* wire) {
    int code = event_other;
    if (wire->response_type == 0) {
        handle_protocol_error(*reinterpret_cast<xcb_generic_error_t*>(wire));
    } else {
        XEvent event = xlib_form(wire);
        code = handle_event(event);
    }
    std::free(wire);
    return code;
}

// An event from the socket, read only once poll says the server has sent
// something, so that no read finds nothing; null where none came.
__attribute__((noinline)) xcb_generic_event_t* read_event() {
    pollfd fd{xcb_get_file_descriptor(conn.xcb), POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return nullptr;
    xcb_generic_event_t* wire = xcb_poll_for_event(conn.xcb);
    if (!wire && xcb_connection_has_error(conn.xcb)) connection_lost();
    return wire;
}

}  // namespace

int dispatch_event() {
    int queued;
    if (take_queued_event(queued)) return queued;
    if (!connected()) return event_none;
    // Xlib's queue first, which holds what came before anything XCB has
    // read since; neither look reads the socket. After a frame that drew,
    // its flush has polled and read it; otherwise this call looks.
    if (QLength(conn.display) > 0) return handle_next_event();
    xcb_generic_event_t* wire = xcb_poll_for_queued_event(conn.xcb);
    if (!wire && !conn.flush_read) wire = read_event();
    conn.flush_read = false;
    return wire ? handle_read_event(wire) : event_none;
}

}  // namespace x11
