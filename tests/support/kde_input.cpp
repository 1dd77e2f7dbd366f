// A person's keyboard and mouse for the tests on KDE's kwin_wayland, which
// offers no virtual keyboard or pointer protocol of wlroots but its own
// fake-input (org_kde_kwin_fake_input, from plasma-wayland-protocols; the
// tests start kwin with its permission checks off).
//   kde_input keys KEY...  presses and releases each key in turn: Return,
//                          Escape, space, c; "ctrl+" before it holds Control
//   kde_input click X Y    moves the pointer to (X, Y) and clicks there
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "wayland-fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

// Time for kwin and the client to see each event, as between a person's.
void settle(wl_display* display) {
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int code_of(const std::string& name) {
    if (name == "Return") return KEY_ENTER;
    if (name == "Escape") return KEY_ESC;
    if (name == "space") return KEY_SPACE;
    if (name == "c") return KEY_C;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool keys = argc >= 3 && std::strcmp(argv[1], "keys") == 0;
    const bool click = argc == 4 && std::strcmp(argv[1], "click") == 0;
    if (!keys && !click) {
        std::fprintf(stderr, "usage: kde_input keys KEY... | kde_input click X Y\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kde_input: no compositor\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (!fake_input) {
        std::fprintf(stderr, "kde_input: the compositor offers no org_kde_kwin_fake_input of version 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "boxbench tests", "input as a person's");
    settle(display);
    if (click) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(std::atoi(argv[2])),
                                                        wl_fixed_from_int(std::atoi(argv[3])));
        settle(display);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        settle(display);
        org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        settle(display);
    }
    for (int i = 2; keys && i < argc; ++i) {
        std::string name = argv[i];
        const bool ctrl = name.rfind("ctrl+", 0) == 0;
        if (ctrl) name = name.substr(5);
        const int code = code_of(name);
        if (code < 0) {
            std::fprintf(stderr, "kde_input: no key named %s\n", name.c_str());
            return 2;
        }
        auto key = [&](int c, std::uint32_t state) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, static_cast<std::uint32_t>(c), state);
            settle(display);
        };
        if (ctrl) key(KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_PRESSED);
        key(code, WL_KEYBOARD_KEY_STATE_PRESSED);
        key(code, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (ctrl) key(KEY_LEFTCTRL, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    const bool lost = wl_display_roundtrip(display) < 0;
    wl_display_disconnect(display);
    if (lost) std::fprintf(stderr, "kde_input: the compositor ended the connection\n");
    return lost ? 1 : 0;
}
