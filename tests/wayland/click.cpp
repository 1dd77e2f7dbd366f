// Clicks like a person with a mouse on a wlroots compositor: a virtual
// pointer moves to (x, y) of the output layout, which is `width` x `height`,
// and presses the left button there, then releases it there or, given a
// second point, after moving to it.
//   click X Y WIDTH HEIGHT [RELEASE_X RELEASE_Y]
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "wayland-virtual-pointer-client-protocol.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

std::uint32_t now_ms() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Gives the compositor and the client time to see what was sent, as the
// gaps between a person's movements do: a new pointer device must reach
// the client before its events mean anything there.
void settle(wl_display* display) {
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: click X Y WIDTH HEIGHT [RELEASE_X RELEASE_Y]\n");
        return 2;
    }
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "click: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "click: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    settle(display);
    auto move_to = [&](const char* x, const char* y) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), std::atoi(x), std::atoi(y), width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        settle(display);
    };
    auto button = [&](std::uint32_t state) {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(pointer);
        settle(display);
    };
    move_to(argv[1], argv[2]);
    button(WL_POINTER_BUTTON_STATE_PRESSED);
    if (argc == 7) move_to(argv[5], argv[6]);
    button(WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
