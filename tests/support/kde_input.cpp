// A person's keyboard and mouse for the tests on KDE's kwin_wayland, which
// offers no virtual keyboard or pointer protocol of wlroots but its own
// fake-input (org_kde_kwin_fake_input, from plasma-wayland-protocols; the
// tests start kwin with its permission checks off).
//   kde_input keys KEY...  presses and releases each key in turn: Return,
//                          Escape, space, c; "ctrl+" before it holds Control
//   kde_input click X Y    moves the pointer to (X, Y) and clicks there
//   kde_input paste        writes the clipboard's text to standard output
//                          (nothing when the clipboard is empty)
// The clipboard is read through wlroots' data control, which kwin offers:
// kwin tells a new reader of the selection only when there is one, so
// wl-paste waits on an empty clipboard until it is killed, where the
// answer to a round trip after asking says there is none.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "wayland-data-control-client-protocol.h"
#include "wayland-fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;
wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* data_control = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        data_control = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

// Time for kwin and the client to see each event, as between a person's.
void settle(wl_display* display) {
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The offer the selection event named, and whether it holds text.
const char* const text_type = "text/plain;charset=utf-8";
zwlr_data_control_offer_v1* selection = nullptr;
bool selection_has_text = false;

void on_offered_type(void* has_text, zwlr_data_control_offer_v1*, const char* type) {
    if (std::strcmp(type, text_type) == 0) *static_cast<bool*>(has_text) = true;
}
const zwlr_data_control_offer_v1_listener offer_listener = {on_offered_type};

// Each offer counts its own types until the selection event names one.
void on_data_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_add_listener(offer, &offer_listener, new bool(false));
}
void on_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    selection = offer;
    selection_has_text = offer && *static_cast<bool*>(zwlr_data_control_offer_v1_get_user_data(offer));
}
void on_finished(void*, zwlr_data_control_device_v1*) {}
const zwlr_data_control_device_v1_listener device_listener = {on_data_offer, on_selection, on_finished};

// The selection's text on standard output; 1 when the compositor offers
// no data control or the text does not come within 10 s.
int paste(wl_display* display) {
    if (!seat || !data_control) {
        std::fprintf(stderr, "kde_input: the compositor offers no seat or no zwlr_data_control_manager_v1\n");
        return 1;
    }
    // The device, and the selection's offer with it, last until the text
    // has come, on every path out.
    struct Device {
        zwlr_data_control_device_v1* device;
        ~Device() {
            if (selection) {
                delete static_cast<bool*>(zwlr_data_control_offer_v1_get_user_data(selection));
                zwlr_data_control_offer_v1_destroy(selection);
            }
            zwlr_data_control_device_v1_destroy(device);
        }
    } const device{zwlr_data_control_manager_v1_get_data_device(data_control, seat)};
    zwlr_data_control_device_v1_add_listener(device.device, &device_listener, nullptr);
    // The device's first events, its selection among them where there is
    // one, all come before the answer to this round trip.
    if (wl_display_roundtrip(display) < 0) return 1;
    if (!selection_has_text) return 0;
    int fds[2];
    if (pipe(fds) != 0) return 1;
    zwlr_data_control_offer_v1_receive(selection, text_type, fds[1]);
    wl_display_flush(display);
    close(fds[1]);
    std::string text;
    char chunk[4096];
    pollfd readable{fds[0], POLLIN, 0};
    for (;;) {
        if (poll(&readable, 1, 10000) != 1) {
            std::fprintf(stderr, "kde_input: the clipboard's text did not come within 10 s\n");
            return 1;
        }
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0) return 1;
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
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
    const bool pasting = argc == 2 && std::strcmp(argv[1], "paste") == 0;
    if (!keys && !click && !pasting) {
        std::fprintf(stderr, "usage: kde_input keys KEY... | kde_input click X Y | kde_input paste\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kde_input: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (pasting) {
        const int status = paste(display);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return status;
    }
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
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (lost) std::fprintf(stderr, "kde_input: the compositor ended the connection\n");
    return lost ? 1 : 0;
}
