// The seat's keyboard and pointer, and who receives them (input.cpp).
#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace wayland {

// The seat's keyboard and pointer go to whoever listens: the box while it
// is up; otherwise input only becomes an event for dispatch_event().
struct InputListener {
    virtual void key(std::uint32_t serial, std::uint32_t key, std::uint32_t keysym, bool pressed, bool control) = 0;
    virtual void pointer_button(std::uint32_t button, bool pressed, double x, double y) = 0;
    virtual void pointer_motion(double x, double y) = 0;
    virtual wl_surface* surface() const = 0;

protected:
    ~InputListener() = default;
};
void set_input_listener(InputListener* listener);

// Drops whatever focus `surface`, about to be destroyed, holds.
void forget_surface(wl_surface* surface);

// Creates the seat's devices once the seat tells what it has.
void listen_to_seat();

// The seat's keyboard and pointer, and the keymap, at the end of the run.
void release_seat();

}  // namespace wayland
