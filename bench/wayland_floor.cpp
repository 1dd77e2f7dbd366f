// The floor boxbench's Wayland backend is measured against: a bare Wayland
// client that draws the run's 50,001 boxes with exactly the requests the
// backend makes each frame and nothing around them (a non-waiting read and
// dispatch of events; pixman's fill of the clipped box into the one shm
// buffer that stays attached; attach, damage, commit, flush), timed between
// the same barriers (a round trip each), and prints its rate on standard
// output. Run it on the compositor boxbench runs on.
//
//   wayland_floor          the floor
//   wayland_floor paced    the first paced_frames boxes, each commit waiting
//                          for its frame callback before the next: what a
//                          client paced by the compositor's repaints gets
//                          (its refresh rate), for comparison only
#include <pixman.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/shared/heap.h"
#include "workload/ranrot.h"
#include "workload/workload.h"
#include "wayland-xdg-shell-client-protocol.h"

namespace {

constexpr int width = workload::width;
constexpr int height = workload::height;
constexpr std::uint32_t button_face = 0xfff0f0f0u;  // XRGB
constexpr int timeout_ms = 5000;                    // for every wait but the next
constexpr int shown_timeout_ms = 3000;              // for the window to be seen, as boxbench's
// Paced by a 60 Hz repaint, the whole run would take 14 minutes; a few
// seconds of it show the rate as well.
constexpr int paced_frames = 300;

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wm_base = nullptr;
bool configured = false;
bool attached = false;

std::uint64_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void on_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener = {on_ping};

// boxbench also binds the output, the seat and the data device manager
// (their events reach no listener here): a compositor then treats both
// clients alike, sending each the same events as the window comes and
// gets the focus.
// Each is destroyed at the end, as boxbench destroys its own.
std::vector<wl_proxy*> others;

template <typename T>
void bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
          std::uint32_t wanted) {
    others.push_back(static_cast<wl_proxy*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted))));
}

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (!std::strcmp(interface, wl_output_interface.name))
        bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    else if (!std::strcmp(interface, wl_seat_interface.name))
        bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    else if (!std::strcmp(interface, wl_data_device_manager_interface.name))
        bind<wl_data_device_manager>(registry, name, &wl_data_device_manager_interface, version, 3);
    else if (!std::strcmp(interface, wl_compositor_interface.name) && version >= 4)
        compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (!std::strcmp(interface, wl_shm_interface.name))
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!std::strcmp(interface, xdg_wm_base_interface.name)) {
        wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wm_base, &wm_base_listener, nullptr);
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

// As boxbench: every configure acked, and once the buffer is attached the
// surface is committed again so that the ack applies at once.
void on_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    configured = true;
    if (attached) wl_surface_commit(static_cast<wl_surface*>(data));
}
const xdg_surface_listener surface_listener = {on_configure};

void on_done(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener callback_listener = {on_done};

// Sends what is buffered, waiting for room when the socket is full.
bool flush(wl_display* display) {
    while (wl_display_flush(display) < 0) {
        pollfd fd{wl_display_get_fd(display), POLLOUT, 0};
        if (errno != EAGAIN || poll(&fd, 1, timeout_ms) <= 0) return false;
    }
    return true;
}

bool dispatch_until(wl_display* display, const bool& done, int within_ms = timeout_ms) {
    const std::uint64_t deadline = monotonic_ms() + static_cast<std::uint64_t>(within_ms);
    while (!done) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const std::uint64_t now = monotonic_ms();
        if (!flush(display) || now >= deadline || poll(&fd, 1, static_cast<int>(deadline - now)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
    }
    return true;
}

// The window on screen before the first reading, as boxbench's is once it
// opens: a frame callback on a commit of one unchanged pixel, waited for
// as long as boxbench waits; a window not shown by then is timed all the
// same, as boxbench's is.
bool wait_until_shown(wl_display* display, wl_surface* surface, wl_buffer* buffer) {
    bool shown = false;
    wl_callback* callback = wl_surface_frame(surface);
    wl_callback_add_listener(callback, &callback_listener, &shown);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, 1, 1);
    wl_surface_commit(surface);
    // An unanswered callback must not fire into the frames later.
    if (!dispatch_until(display, shown, shown_timeout_ms)) wl_callback_destroy(callback);
    return shown;
}

// A reading taken once the compositor has processed every request, the
// last commit among them (a round trip), as boxbench's readings are. A
// frame callback here would put the compositor's next repaint, up to a
// refresh later, inside the timed span.
std::uint32_t read_ticks(wl_display* display) {
    bool synced = false;
    wl_callback_add_listener(wl_display_sync(display), &callback_listener, &synced);
    dispatch_until(display, synced);
    return static_cast<std::uint32_t>(monotonic_ms());
}

}  // namespace

namespace {

// The run's next box (the draws in the run's order), filled into the one
// buffer clipped to the window, attached and damaged, ready to commit.
inline void draw_next_box(Ranrot& generator, wl_surface* surface, wl_buffer* buffer, std::uint32_t* pixels) {
    const workload::Box box = workload::next_box([&](std::int32_t bound) { return ranrot_draw(generator, bound); });
    const int x = box.x, y = box.y;
    const int right = std::min(x + box.width, width), bottom = std::min(y + box.height, height);
    // 0x00BBGGRR to x8r8g8b8.
    const std::uint32_t pixel = (box.colour & 0xffu) << 16 | (box.colour & 0xff00u) | (box.colour >> 16 & 0xffu);
    wl_surface_attach(surface, buffer, 0, 0);
    if (right > x && bottom > y) {
        pixman_fill(pixels, width, 32, x, y, right - x, bottom - y, 0xff000000u | pixel);
        wl_surface_damage_buffer(surface, x, y, right - x, bottom - y);
    }
}

}  // namespace

// Outside the anonymous namespace so that a profiler can be told to count
// this function alone: it is the timed part.
__attribute__((noinline)) void draw_frames(wl_display* display, wl_surface* surface, wl_buffer* buffer,
                                           std::uint32_t* pixels) {
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < workload::boxes; ++frame) {
        if (wl_display_prepare_read(display) == 0) wl_display_read_events(display);
        wl_display_dispatch_pending(display);
        draw_next_box(generator, surface, buffer, pixels);
        wl_surface_commit(surface);
        flush(display);
    }
}

// The same boxes, each commit asking for a frame callback that is waited
// for before the next frame: the compositor sets the pace.
__attribute__((noinline)) void draw_paced_frames(wl_display* display, wl_surface* surface, wl_buffer* buffer,
                                                 std::uint32_t* pixels) {
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < paced_frames; ++frame) {
        bool shown = false;
        wl_callback_add_listener(wl_surface_frame(surface), &callback_listener, &shown);
        draw_next_box(generator, surface, buffer, pixels);
        wl_surface_commit(surface);
        if (!dispatch_until(display, shown)) {
            std::fprintf(stderr, "wayland_floor: no frame callback within %d ms\n", timeout_ms);
            return;
        }
    }
}

int main(int argc, char** argv) {
    const bool paced = argc > 1 && !std::strcmp(argv[1], "paced");
    std::signal(SIGPIPE, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_floor: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    bool listed = false;
    wl_callback_add_listener(wl_display_sync(display), &callback_listener, &listed);
    if (!dispatch_until(display, listed) || !compositor || !shm || !wm_base) {
        std::fprintf(stderr, "wayland_floor: the compositor offers no wl_compositor 4, wl_shm or xdg_wm_base\n");
        return 1;
    }

    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    const int fd = memfd_create("wayland-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return 1;
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return 1;
    auto* pixels = static_cast<std::uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    pixman_fill(pixels, width, 32, 0, 0, width, height, button_face);

    // Fixed size and no decoration object, as boxbench's window.
    wl_surface* surface = wl_compositor_create_surface(compositor);
    xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(shell_surface, &surface_listener, surface);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
    xdg_toplevel_set_title(toplevel, "Vindarel");
    xdg_toplevel_set_app_id(toplevel, "boxbench");
    xdg_toplevel_set_min_size(toplevel, width, height);
    xdg_toplevel_set_max_size(toplevel, width, height);
    wl_surface_commit(surface);
    if (!dispatch_until(display, configured)) {
        std::fprintf(stderr, "wayland_floor: the window was not configured\n");
        return 1;
    }
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, width, height);
    wl_surface_commit(surface);
    attached = true;
    if (!wait_until_shown(display, surface, buffer))
        std::fprintf(stderr, "wayland_floor: the window did not reach the screen within %d ms\n", shown_timeout_ms);

    // As boxbench before its frames: the requests' messages are carved
    // from the top of the heap, not from what start-up left free.
    fill_heap_holes();
    const std::uint32_t start = read_ticks(display);
    if (paced)
        draw_paced_frames(display, surface, buffer, pixels);
    else
        draw_frames(display, surface, buffer, pixels);
    const std::uint32_t end = read_ticks(display);

    // The run's formula for the floor; the paced frames counted as they are.
    const double frames = paced ? paced_frames : workload::counted_frames;
    const double rate = frames / (static_cast<double>(end - start) / 1000.0);
    std::printf("%.1f\n", static_cast<double>(static_cast<float>(rate)));
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shell_surface);
    wl_surface_destroy(surface);
    wl_buffer_destroy(buffer);
    for (wl_proxy* other : others) wl_proxy_destroy(other);
    xdg_wm_base_destroy(wm_base);
    wl_shm_destroy(shm);
    wl_compositor_destroy(compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
