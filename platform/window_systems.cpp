#include "window_systems.h"

#include <cstdlib>

namespace {

// Filled once by start_platform(); until then X11's table stands in, which
// without a display draws nothing.
WindowSystem active = x11_window_system;

}  // namespace

void start_platform() {
    active = wayland_connect() ? wayland_window_system : x11_window_system;
    active.start();
}

void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style) {
    active.open(number, x, y, width, height, title, style);
}

std::int32_t read_ticks() { return active.ticks(); }

int dispatch_event() { return active.dispatch(); }

void begin_drawing(int number) { active.begin(number); }

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    active.fill(x, y, width, height, colour);
}

void end_drawing() { active.end(); }

void close_window(int number) { active.close(number); }

void show_message(const char* title, const char* text) { active.message(title, text); }

void end_platform() {
    active.finish();
    std::exit(0);  // both tables' end_platform exit; this only tells the compiler
}
