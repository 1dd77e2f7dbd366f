// The compositor connection and the state every file of the Wayland
// backend shares, with the helpers display.cpp defines for them (and
// ticks.cpp's wait_until_shown). Start reading at window_system.h (the
// table of operations), then display.cpp (connection, globals, errors,
// end), window.cpp, drawing.cpp, ticks.cpp and message_box.cpp. A file that does
// the same job as one of the X11 backend's has its name; buffer.cpp and
// input.cpp, which X11 does without, say why in their opening lines.
#pragma once

#include <sys/types.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "window_system.h"
#include "buffer.h"
#include "platform/shared/clock.h"
#include "platform/shared/rect.h"
#include "wayland-presentation-time-client-protocol.h"
#include "wayland-xdg-decoration-client-protocol.h"
#include "wayland-xdg-shell-client-protocol.h"

namespace wayland {

struct WindowSlot {
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    Buffer buffer;
    bool configured = false;  // the first configure came and was acked
    bool attached = false;    // the first full buffer is committed
};

// An output (a monitor) as the compositor describes it: what it has not
// sent stays empty. The list of them changes whenever the compositor adds
// or removes one, also during the frames.
struct Output {
    wl_output* proxy = nullptr;
    std::uint32_t global = 0;  // its name in the registry
    std::optional<std::string> name, make, model;
    std::optional<int> width, height, refresh_mhz;  // of the current mode
    int scale = 1;  // what the protocol says to assume until one is sent
};

// The process at the other end of the socket, read when the connection
// is made: once the runs are over it may have gone, and its number may
// name another process.
struct CompositorProcess {
    pid_t pid = 0;                    // the socket's peer; 0 where it names none
    std::optional<std::string> name;  // what /proc/PID/comm says
    std::string note;                 // why there is no name, or what the name is
};

// The damage of the open drawing context: the union of its boxes.
struct Damage {
    int x0, y0, x1, y1;
};

struct Connection {
    wl_display* display = nullptr;
    bool lost = false;  // the compositor went away or ended us with a protocol error
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* data_devices = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wp_presentation* presentation = nullptr;  // where the compositor offers it (presentation.cpp)
    std::list<Output> outputs;  // in the order bound; each element is its listener's data
    CompositorProcess compositor_process;
    WindowSlot windows[max_windows];
    WindowSlot* context = nullptr;  // the window of the open drawing context
    Damage damage{};
};

extern Connection conn;

// True while requests can reach the compositor.
inline bool connected() { return conn.display != nullptr && !conn.lost; }

// Destroys `proxy` with its destructor request while the compositor is
// there, and only on our side once it has gone: wl_display_disconnect
// frees no proxy, so every one is ours to free on every path.
template <typename T>
void destroy_proxy(T*& proxy, void (*destroy)(T*)) {
    if (!proxy) return;
    if (connected())
        destroy(proxy);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    proxy = nullptr;
}

// The button-face colour of the background, RGB(240, 240, 240).
constexpr std::uint32_t button_face = 0xf0f0f0u;

// A 0x00BBGGRR colour as an XRGB8888 pixel, the X byte 0xFF.
constexpr std::uint32_t to_pixel(std::uint32_t colour) {
    return 0xff000000u | (colour & 0xffu) << 16 | (colour & 0xff00u) | (colour >> 16 & 0xffu);
}

// The first output's size in surface coordinates (its mode divided by its
// scale); 0 x 0 when no output has told its mode.
Rect output_area();
// The first output's scale; 1 without outputs.
int output_scale();

// Reads which process serves the connection (conditions.cpp).
CompositorProcess compositor_process();

// Sends what libwayland has buffered. A full socket is waited for (POLLOUT,
// bounded) rather than left to libwayland, for which a full buffer in its
// own flush ends the connection. False once the connection is gone.
bool flush();
// Whether the compositor has read some of what we wrote to the socket since
// the last look: a wait for it is bounded by its silence, not its pace.
struct Progress {
    Progress();
    bool made();
    int unread;
};

// Reads and dispatches events until `done` holds or `timeout_ms` has
// passed; whether it holds.
bool dispatch_until(const bool& done, int timeout_ms);

// A bounded wl_display_roundtrip: true once the compositor has processed
// every request sent before it.
bool roundtrip(int timeout_ms);

// Waits, bounded, until the compositor has shown the surface's last commit
// (a frame callback on a commit of one unchanged pixel). Only for opening a
// window: a hidden surface gets no frame callback.
bool wait_until_shown(WindowSlot& slot, int timeout_ms);

// Listens for the clock the presentation times are on, once
// wp_presentation is bound (presentation.cpp).
void listen_to_presentation();

// Frees the presentation feedback still awaited (presentation.cpp), before
// the connection goes.
void release_presentation();

// Marks the connection gone (the compositor died or sent a protocol
// error), recording why.
void lose_connection(const char* what);

}  // namespace wayland
