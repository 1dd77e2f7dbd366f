// The connection to the compositor: opening it, binding the globals the run
// needs, the bounded waits every other file uses, the error handling that
// keeps the run going, and the end of the run.
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "clipboard.h"
#include "input.h"
#include "window_system.h"

namespace wayland {

Connection conn;

namespace {

// How long start-up waits for the compositor to list its globals.
constexpr int globals_timeout_ms = 5000;
// How long a full socket may stay full, its compositor reading nothing of
// it, before the frame is given up.
constexpr int write_timeout_ms = 5000;

// libwayland reports protocol errors and broken connections through its
// log; they become our failures instead of lines of their own.
void on_wayland_log(const char* format, va_list args) {
    char what[256];
    std::vsnprintf(what, sizeof what, format, args);
    const std::size_t length = std::strlen(what);
    if (length > 0 && what[length - 1] == '\n') what[length - 1] = '\0';
    record_failure(what);
}

void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener = {on_ping};

// Each output's events are kept as they come, with the connection's
// ordinary dispatch (during the frames too); nothing waits for them.
Output& output_of(void* data) { return *static_cast<Output*>(data); }

void on_output_geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t, const char* make, const char* model, std::int32_t) {
    output_of(data).make = make ? std::optional<std::string>(make) : std::nullopt;
    output_of(data).model = model ? std::optional<std::string>(model) : std::nullopt;
}
void on_output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                    std::int32_t refresh) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    Output& output = output_of(data);
    output.width = width;
    output.height = height;
    output.refresh_mhz = refresh;
}
void on_output_done(void*, wl_output*) {}
void on_output_scale(void* data, wl_output*, std::int32_t factor) { output_of(data).scale = factor; }
void on_output_name(void* data, wl_output*, const char* name) {
    output_of(data).name = name ? std::optional<std::string>(name) : std::nullopt;
}
void on_output_description(void*, wl_output*, const char*) {}
const wl_output_listener output_listener = {on_output_geometry, on_output_mode, on_output_done,
                                           on_output_scale,    on_output_name, on_output_description};

template <typename T>
T* bind(std::uint32_t name, const wl_interface* interface, std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(conn.registry, name, interface, std::min(offered, wanted)));
}

// Binds only what the run uses, each at the version its requests need.
void on_global(void*, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string is = interface;
    if (is == wl_compositor_interface.name && version >= 4 && !conn.compositor) {
        conn.compositor = bind<wl_compositor>(name, &wl_compositor_interface, version, 4);
    } else if (is == wl_shm_interface.name && !conn.shm) {
        conn.shm = bind<wl_shm>(name, &wl_shm_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name && !conn.wm_base) {
        conn.wm_base = bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(conn.wm_base, &wm_base_listener, nullptr);
    } else if (is == wl_output_interface.name) {
        Output& output = conn.outputs.emplace_back();
        output.global = name;
        output.proxy = bind<wl_output>(name, &wl_output_interface, version, 4);
        wl_output_add_listener(output.proxy, &output_listener, &output);
    } else if (is == wl_seat_interface.name && !conn.seat) {
        conn.seat = bind<wl_seat>(name, &wl_seat_interface, version, 5);
        listen_to_seat();
    } else if (is == wl_data_device_manager_interface.name && !conn.data_devices) {
        conn.data_devices = bind<wl_data_device_manager>(name, &wl_data_device_manager_interface, version, 3);
    } else if (is == zxdg_decoration_manager_v1_interface.name && !conn.decorations) {
        conn.decorations = bind<zxdg_decoration_manager_v1>(name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is == wp_presentation_interface.name && !conn.presentation) {
        conn.presentation = bind<wp_presentation>(name, &wp_presentation_interface, version, 1);
        listen_to_presentation();
    }
}
// An output unplugged: its proxy goes, and its events still queued with
// it (libwayland drops those of a destroyed proxy). Only outputs are
// followed: the run keeps the other globals it bound at the start.
void on_global_remove(void*, wl_registry*, std::uint32_t name) {
    for (auto output = conn.outputs.begin(); output != conn.outputs.end(); ++output) {
        if (output->global != name) continue;
        if (wl_output_get_version(output->proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output->proxy);
        else
            wl_output_destroy(output->proxy);
        conn.outputs.erase(output);
        return;
    }
}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_sync_done(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener sync_listener = {on_sync_done};

// Checks after libwayland reported a failure whether the connection died.
void note_display_error() {
    if (conn.lost || !conn.display) return;
    if (const int error = wl_display_get_error(conn.display)) {
        char what[160];
        if (error == EPROTO)
            std::snprintf(what, sizeof what, "the compositor ended the connection with a protocol error");
        else
            std::snprintf(what, sizeof what, "connection to the compositor lost (%s)", std::strerror(error));
        lose_connection(what);
    }
}

int remaining_ms(std::uint64_t deadline) {
    const std::uint64_t now = monotonic_ms();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Bytes we have written to the socket that the compositor has not read
// yet; -1 when the system does not tell.
int unread_bytes() {
    int unread = 0;
    if (!conn.display) return -1;
    return ioctl(wl_display_get_fd(conn.display), TIOCOUTQ, &unread) == 0 ? unread : -1;
}

// Every global bound and the registry, freed before the connection goes
// (on a dead one as well: disconnecting frees no proxy).
void release_globals() {
    release_seat();
    clipboard_end();
    for (Output& output : conn.outputs) {
        if (output.proxy && wl_output_get_version(output.proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            destroy_proxy(output.proxy, wl_output_release);
        else
            destroy_proxy(output.proxy, wl_output_destroy);
    }
    conn.outputs.clear();
    if (conn.seat && wl_seat_get_version(conn.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        destroy_proxy(conn.seat, wl_seat_release);
    else
        destroy_proxy(conn.seat, wl_seat_destroy);
    destroy_proxy(conn.data_devices, wl_data_device_manager_destroy);
    destroy_proxy(conn.decorations, zxdg_decoration_manager_v1_destroy);
    release_presentation();
    destroy_proxy(conn.presentation, wp_presentation_destroy);
    destroy_proxy(conn.wm_base, xdg_wm_base_destroy);
    destroy_proxy(conn.shm, wl_shm_destroy);
    destroy_proxy(conn.compositor, wl_compositor_destroy);
    destroy_proxy(conn.registry, wl_registry_destroy);
}

}  // namespace

// A slow compositor (GNOME's software-rendered mutter takes about 0.8 ms
// a commit, several times that on a busy machine) can leave thousands of
// frames in the socket; it is still drawing them, and the rate is its
// rate. Only one that reads nothing for the whole bound has stopped.
bool Progress::made() {
    const int now = unread_bytes();
    const bool reading = now >= 0 && unread >= 0 && now < unread;
    unread = now;
    return reading;
}

Progress::Progress() : unread(unread_bytes()) {}

void lose_connection(const char* what) {
    if (conn.lost) return;
    record_failure(what);
    record_drawing_stopped(what);
    conn.lost = true;
    conn.context = nullptr;
}

int output_scale() { return conn.outputs.empty() ? 1 : std::max(1, conn.outputs.front().scale); }

Rect output_area() {
    if (conn.outputs.empty()) return Rect{0, 0, 0, 0};
    const Output& output = conn.outputs.front();
    const int scale = output_scale();
    return Rect{0, 0, output.width.value_or(0) / scale, output.height.value_or(0) / scale};
}

bool flush() {
    if (!connected()) return false;
    if (wl_display_flush(conn.display) >= 0) return true;
    Progress progress;
    std::uint64_t deadline = monotonic_ms() + write_timeout_ms;
    while (errno == EAGAIN) {
        pollfd fd{wl_display_get_fd(conn.display), POLLOUT, 0};
        const int ready = poll(&fd, 1, remaining_ms(deadline));
        if (ready > 0) {
            if (wl_display_flush(conn.display) >= 0) return true;
            deadline = monotonic_ms() + write_timeout_ms;
            continue;
        }
        if (ready < 0 && errno == EINTR) {
            errno = EAGAIN;
            continue;
        }
        if (!progress.made()) {
            lose_connection("the compositor stopped reading its socket");
            return false;
        }
        deadline = monotonic_ms() + write_timeout_ms;
        errno = EAGAIN;
    }
    note_display_error();
    if (!conn.lost) lose_connection("connection to the compositor lost");
    return false;
}

bool dispatch_until(const bool& done, int timeout_ms) {
    Progress progress;
    std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms);
    while (!done && connected()) {
        while (wl_display_prepare_read(conn.display) != 0) {
            if (wl_display_dispatch_pending(conn.display) < 0) {
                note_display_error();
                return done;
            }
        }
        if (done || !flush()) {
            wl_display_cancel_read(conn.display);
            break;
        }
        pollfd fd{wl_display_get_fd(conn.display), POLLIN, 0};
        if (poll(&fd, 1, remaining_ms(deadline)) <= 0) {
            wl_display_cancel_read(conn.display);
            // Still reading what we sent before the answer: not yet late.
            if (progress.made()) {
                deadline = monotonic_ms() + static_cast<std::uint64_t>(timeout_ms);
                continue;
            }
            break;
        }
        if (wl_display_read_events(conn.display) < 0 || wl_display_dispatch_pending(conn.display) < 0) {
            note_display_error();
            break;
        }
    }
    return done;
}

bool roundtrip(int timeout_ms) {
    if (!connected()) return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(conn.display);
    wl_callback_add_listener(callback, &sync_listener, &done);
    // An unanswered callback must not fire into this frame later.
    if (!dispatch_until(done, timeout_ms)) wl_callback_destroy(callback);
    return done;
}


Probed connect_to_compositor(std::string& why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        why = "WAYLAND_DISPLAY is not set";
        return Probed::absent;
    }
    // A write to a compositor that has gone must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    wl_log_set_handler_client(on_wayland_log);
    conn.display = wl_display_connect(nullptr);
    if (!conn.display) {
        why = "no compositor answers at WAYLAND_DISPLAY=" + std::string(name) + ": " + std::strerror(errno);
        return Probed::absent;
    }
    conn.compositor_process = compositor_process();
    conn.registry = wl_display_get_registry(conn.display);
    wl_registry_add_listener(conn.registry, &registry_listener, nullptr);
    // The first round trip lists the globals, the second brings the events
    // of those just bound (the output's mode and scale, the seat's devices).
    roundtrip(globals_timeout_ms);
    roundtrip(globals_timeout_ms);
    if (conn.compositor && conn.shm && conn.wm_base) return Probed::ready;
    // This compositor cannot show the run's window: another window system
    // may still, or the run goes on as with no display at all.
    why = "the Wayland compositor \"" + std::string(name) + "\" lacks " +
          (!conn.compositor ? "wl_compositor 4" : !conn.shm ? "wl_shm" : "xdg_wm_base");
    release_globals();
    wl_display_disconnect(conn.display);
    conn = Connection{};
    return Probed::unusable;
}

// connect_to_compositor(), which chose this backend, did the starting.
void start_platform() {}

// The layer has closed the windows and reported the failures.
void end_platform(int exit_code, const char*) {
    if (conn.display) {
        release_globals();
        if (!conn.lost) flush();
        wl_display_disconnect(conn.display);
        conn.display = nullptr;
    }
    std::exit(exit_code);
}

}  // namespace wayland
