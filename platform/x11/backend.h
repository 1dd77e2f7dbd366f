// The X connection and the state every file of the X11 backend shares,
// with the helpers display.cpp defines for them. Start reading at
// window_system.h (the table of operations), then display.cpp
// (connection, errors, end), window.cpp and window_manager.cpp,
// drawing.cpp, ticks.cpp and message_box.cpp.
#pragma once

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "window_system.h"
#include "platform/shared/clock.h"
#include "platform/shared/rect.h"

namespace x11 {

// The pixel of a TrueColor visual for each value of each 8-bit channel of
// a 0x00BBGGRR colour, scaled to the nearest level the visual holds and
// put where the visual keeps it. Made once for the visual, so that a box's
// colour costs the frame three loads, not three divisions.
struct PixelFormat {
    unsigned long red[256], green[256], blue[256];
};

inline unsigned long to_pixel(const PixelFormat& f, std::uint32_t colour) {
    return f.red[colour & 0xffu] | f.green[(colour >> 8) & 0xffu] | f.blue[(colour >> 16) & 0xffu];
}

PixelFormat pixel_format_of(const Visual* visual);

// Every atom the backend uses, written once: its field in Atoms and its
// name on the server side by side, so that the two cannot drift apart
// (i3's atoms.xmacro, SDL's GET_ATOM). display.cpp interns them all in one
// request and binds each by its field.
#define X11_ATOMS(ATOM) \
    ATOM(wm_protocols, "WM_PROTOCOLS") \
    ATOM(wm_delete_window, "WM_DELETE_WINDOW") \
    ATOM(net_wm_ping, "_NET_WM_PING") \
    ATOM(net_wm_name, "_NET_WM_NAME") \
    ATOM(net_wm_pid, "_NET_WM_PID") \
    ATOM(utf8_string, "UTF8_STRING") \
    ATOM(motif_wm_hints, "_MOTIF_WM_HINTS") \
    ATOM(net_wm_window_type, "_NET_WM_WINDOW_TYPE") \
    ATOM(net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG") \
    ATOM(net_active_window, "_NET_ACTIVE_WINDOW") \
    ATOM(net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK") \
    ATOM(clipboard, "CLIPBOARD") \
    ATOM(targets, "TARGETS") \
    ATOM(text, "TEXT") \
    ATOM(timestamp, "TIMESTAMP") \
    ATOM(multiple, "MULTIPLE") \
    ATOM(atom_pair, "ATOM_PAIR") \
    ATOM(clipboard_manager, "CLIPBOARD_MANAGER") \
    ATOM(save_targets, "SAVE_TARGETS") \
    ATOM(boxbench_save_targets, "_BOXBENCH_SAVE_TARGETS") \
    ATOM(wm_state, "WM_STATE") \
    ATOM(net_supported, "_NET_SUPPORTED") \
    ATOM(net_frame_extents, "_NET_FRAME_EXTENTS") \
    ATOM(net_request_frame_extents, "_NET_REQUEST_FRAME_EXTENTS") \
    ATOM(net_wm_user_time, "_NET_WM_USER_TIME") \
    ATOM(boxbench_timestamp, "_BOXBENCH_TIMESTAMP")

struct Atoms {
#define X11_ATOM_FIELD(field, name) Atom field;
    X11_ATOMS(X11_ATOM_FIELD)
#undef X11_ATOM_FIELD
};

struct WindowSlot {
    Window id = None;
    // Made and used through XCB alone: Xlib's cache of its values would
    // not see the frames' changes.
    xcb_gcontext_t gc = 0;
    bool viewable = false;
    // Viewable at least once: from then on the window takes its frames,
    // also while another window covers it or it is on another desktop.
    // Before, the server drops them.
    bool shown = false;
};

// One connection, two faces: the frames speak XCB, which queues a
// request as bytes and writes a frame in one call; everything else speaks
// Xlib over the same socket, which keeps its event queue and its error
// handler. An event or error XCB has read and Xlib has not taken is
// dispatch_event's to take (window.cpp).
struct Connection {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;  // XGetXCBConnection(display)
    bool lost = false;  // the server went away; Xlib is a no-op from then on
    int screen = 0;
    Window root = None;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = None;
    PixelFormat format;
    Atoms atoms{};
    WindowSlot windows[max_windows];
    const WindowSlot* context = nullptr;  // the window of the open drawing context
    // A box is queued for the frame's flush; and a flush has written, so
    // polled the socket and read what the server had sent, since
    // dispatch_event last looked.
    bool box_queued = false;
    bool flush_read = false;
};

extern Connection conn;

// What the Xlib handlers do, for what arrives through XCB: a protocol
// error recorded as the run goes on, and the connection marked lost.
void handle_protocol_error(const xcb_generic_error_t& error);
void connection_lost();

// True while requests can reach a server.
inline bool connected() { return conn.display != nullptr && !conn.lost; }

// The button-face colour of the background, RGB(240, 240, 240).
constexpr std::uint32_t button_face = 0xf0f0f0u;

// Waits up to `timeout_ms` for something to read from the server; false when
// the time ran out or the connection is gone.
bool wait_for_input(int timeout_ms);

}  // namespace x11
