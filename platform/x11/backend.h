// The X connection and the state every file of the X11 backend shares,
// with the helpers display.cpp defines for them. Start reading at
// display.cpp (connection, errors, end), then window.cpp and
// window_manager.cpp, drawing.cpp, ticks.cpp and message_box.cpp;
// operations.h lists what the run calls.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

namespace x11 {

// One colour channel of a TrueColor visual: where it sits and how many
// levels it has. A 0x00BBGGRR colour is scaled to the nearest level.
struct Channel {
    int shift = 0;
    unsigned long levels = 0;  // highest value the channel holds
};

struct PixelFormat {
    Channel red, green, blue;
};

inline unsigned long channel_value(const Channel& c, std::uint32_t v8) {
    return ((v8 * c.levels + 127u) / 255u) << c.shift;
}

inline unsigned long to_pixel(const PixelFormat& f, std::uint32_t colour) {
    return channel_value(f.red, colour & 0xffu) | channel_value(f.green, (colour >> 8) & 0xffu) |
           channel_value(f.blue, (colour >> 16) & 0xffu);
}

PixelFormat pixel_format_of(const Visual* visual);

struct Rect {
    int x, y, width, height;
};

struct Atoms {
    Atom wm_protocols, wm_delete_window, net_wm_ping, net_wm_name, net_wm_pid, utf8_string,
        motif_wm_hints, net_wm_window_type, net_wm_window_type_dialog, net_active_window,
        net_supporting_wm_check, clipboard, targets, text, timestamp, multiple, atom_pair, clipboard_manager,
        save_targets, boxbench_save_targets, wm_state, net_supported, net_frame_extents, net_request_frame_extents,
        net_wm_user_time, boxbench_timestamp;
};

constexpr int max_windows = 8;

struct WindowSlot {
    Window id = None;
    GC gc = nullptr;
    bool viewable = false;
};

struct Connection {
    Display* display = nullptr;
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
    bool drawn = false;                   // some frame had a window to draw on
};

extern Connection conn;

// True while requests can reach a server.
inline bool connected() { return conn.display != nullptr && !conn.lost; }

// The button-face colour of the background, RGB(240, 240, 240).
constexpr std::uint32_t button_face = 0xf0f0f0u;

// Waits up to `timeout_ms` for something to read from the server; false when
// the time ran out or the connection is gone.
bool wait_for_input(int timeout_ms);

// Milliseconds from the monotonic clock.
std::uint64_t monotonic_ms();

// Records an X failure to report at the end of the run; it never stops it.
void record_failure(const char* what);

}  // namespace x11
