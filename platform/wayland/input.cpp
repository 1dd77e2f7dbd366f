// The seat's keyboard (keys through xkbcommon) and pointer. While the result
// box is up they go to it; during the run a key or button only becomes an
// input event for dispatch_event(). The X11 backend has no such file: the
// server sends input to each window as events, which its window and box
// code read where they read the rest; here input comes from the seat's own
// devices.
#include "input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "backend.h"
#include "platform/shared/event_queue.h"
#include "platform/window_system.h"

namespace wayland {

namespace {

struct Seat {
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    wl_surface* keyboard_focus = nullptr;
    wl_surface* pointer_focus = nullptr;
    double pointer_x = 0, pointer_y = 0;
    InputListener* listener = nullptr;
};

Seat seat;

InputListener* listener_for(wl_surface* surface) {
    return seat.listener && surface && seat.listener->surface() == surface ? seat.listener : nullptr;
}

void on_keymap(void*, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    if (!seat.context) seat.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = seat.context ? xkb_keymap_new_from_string(seat.context, static_cast<const char*>(text),
                                                                   XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                   XKB_KEYMAP_COMPILE_NO_FLAGS)
                                      : nullptr;
    munmap(text, size);
    if (!keymap) {
        record_failure("the compositor's keymap could not be read");
        return;
    }
    if (seat.state) xkb_state_unref(seat.state);
    if (seat.keymap) xkb_keymap_unref(seat.keymap);
    seat.keymap = keymap;
    seat.state = xkb_state_new(keymap);
}

void on_keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    seat.keyboard_focus = surface;
}
void on_keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
    if (seat.keyboard_focus == surface) seat.keyboard_focus = nullptr;
}

void on_key(void*, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    InputListener* listener = listener_for(seat.keyboard_focus);
    if (!listener) {
        queue_event(event_input);
        return;
    }
    if (!seat.state) return;
    // Keycodes of the xkb keymap are the evdev ones plus 8.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(seat.state, key + 8);
    const bool control = xkb_state_mod_name_is_active(seat.state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    listener->key(serial, key, sym, state == WL_KEYBOARD_KEY_STATE_PRESSED, control);
}

void on_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                  std::uint32_t locked, std::uint32_t group) {
    if (seat.state) xkb_state_update_mask(seat.state, depressed, latched, locked, 0, 0, group);
}
void on_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener keyboard_listener = {on_keymap, on_keyboard_enter, on_keyboard_leave,
                                                on_key,    on_modifiers,      on_repeat_info};

void on_pointer_enter(void*, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    seat.pointer_focus = surface;
    seat.pointer_x = wl_fixed_to_double(x);
    seat.pointer_y = wl_fixed_to_double(y);
    if (InputListener* listener = listener_for(surface)) listener->pointer_motion(seat.pointer_x, seat.pointer_y);
}
void on_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
    if (seat.pointer_focus == surface) seat.pointer_focus = nullptr;
    // Outside the box the pointer is nowhere over its button.
    if (InputListener* listener = listener_for(surface)) listener->pointer_motion(-1, -1);
}
void on_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    seat.pointer_x = wl_fixed_to_double(x);
    seat.pointer_y = wl_fixed_to_double(y);
    if (InputListener* listener = listener_for(seat.pointer_focus))
        listener->pointer_motion(seat.pointer_x, seat.pointer_y);
}
void on_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
    InputListener* listener = listener_for(seat.pointer_focus);
    if (!listener) {
        queue_event(event_input);
        return;
    }
    listener->pointer_button(button, state == WL_POINTER_BUTTON_STATE_PRESSED, seat.pointer_x, seat.pointer_y);
}
void on_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

const wl_pointer_listener pointer_listener = {on_pointer_enter, on_pointer_leave, on_motion,      on_button,
                                              on_axis,          on_frame,         on_axis_source, on_axis_stop,
                                              on_axis_discrete, nullptr};  // axis_value120: version 8, not bound

// A device that goes (a virtual keyboard's client exits) leaves its object
// inert: it is released, and a new one is asked for when a device comes.
void on_capabilities(void*, wl_seat* s, std::uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !seat.keyboard) {
        seat.keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(seat.keyboard, &keyboard_listener, nullptr);
    } else if (!keyboard && seat.keyboard) {
        if (wl_keyboard_get_version(seat.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(seat.keyboard);
        else
            wl_keyboard_destroy(seat.keyboard);
        seat.keyboard = nullptr;
        seat.keyboard_focus = nullptr;
    }
    if (pointer && !seat.pointer) {
        seat.pointer = wl_seat_get_pointer(s);
        wl_pointer_add_listener(seat.pointer, &pointer_listener, nullptr);
    } else if (!pointer && seat.pointer) {
        if (wl_pointer_get_version(seat.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(seat.pointer);
        else
            wl_pointer_destroy(seat.pointer);
        seat.pointer = nullptr;
        seat.pointer_focus = nullptr;
    }
}
void on_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener = {on_capabilities, on_name};

}  // namespace

void listen_to_seat() { wl_seat_add_listener(conn.seat, &seat_listener, nullptr); }

void release_seat() {
    if (seat.keyboard && wl_keyboard_get_version(seat.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        destroy_proxy(seat.keyboard, wl_keyboard_release);
    else
        destroy_proxy(seat.keyboard, wl_keyboard_destroy);
    if (seat.pointer && wl_pointer_get_version(seat.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        destroy_proxy(seat.pointer, wl_pointer_release);
    else
        destroy_proxy(seat.pointer, wl_pointer_destroy);
    if (seat.state) xkb_state_unref(seat.state);
    if (seat.keymap) xkb_keymap_unref(seat.keymap);
    if (seat.context) xkb_context_unref(seat.context);
    seat = Seat{};
}

void set_input_listener(InputListener* listener) { seat.listener = listener; }

// The leave event for a destroyed surface names no object, so it cannot
// clear the focus; and the next surface may be given the same address.
void forget_surface(wl_surface* surface) {
    if (seat.keyboard_focus == surface) seat.keyboard_focus = nullptr;
    if (seat.pointer_focus == surface) seat.pointer_focus = nullptr;
}

}  // namespace wayland
