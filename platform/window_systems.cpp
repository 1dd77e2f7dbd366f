// One binary, two window systems: the operations of platform/platform.h on
// Linux. The X11 and Wayland backends define them in their namespaces
// (x11::fill_box, wayland::fill_box; see each backend's operations.h);
// here each backend's are gathered into a table, start_platform() picks one
// table for the whole run, and every later call goes through it: one
// indirect jump per operation, no test per call.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/wayland/operations.h"
#include "platform/x11/operations.h"

namespace {

struct WindowSystem {
    void (*start_platform)();
    void (*open_window)(int number, int x, int y, int width, int height, const char* title, WindowStyle style);
    std::int32_t (*read_ticks)();
    int (*dispatch_event)();
    void (*begin_drawing)(int number);
    void (*fill_box)(int x, int y, int width, int height, std::uint32_t colour);
    void (*end_drawing)();
    void (*close_window)(int number);
    void (*show_message)(const char* title, const char* text);
    void (*end_platform)();
};

// In the order of the members above.
constexpr WindowSystem x11_window_system = {
    x11::start_platform, x11::open_window, x11::read_ticks,   x11::dispatch_event, x11::begin_drawing,
    x11::fill_box,       x11::end_drawing, x11::close_window, x11::show_message,   x11::end_platform};

constexpr WindowSystem wayland_window_system = {
    wayland::start_platform, wayland::open_window, wayland::read_ticks,   wayland::dispatch_event,
    wayland::begin_drawing,  wayland::fill_box,    wayland::end_drawing,  wayland::close_window,
    wayland::show_message,   wayland::end_platform};

// Filled once by start_platform(); until then X11's table stands in, which
// without a display draws nothing.
WindowSystem active = x11_window_system;

}  // namespace

void start_platform() {
    active = wayland::connect_to_compositor() ? wayland_window_system : x11_window_system;
    active.start_platform();
}

void open_window(int number, int x, int y, int width, int height, const char* title, WindowStyle style) {
    active.open_window(number, x, y, width, height, title, style);
}

std::int32_t read_ticks() { return active.read_ticks(); }

int dispatch_event() { return active.dispatch_event(); }

void begin_drawing(int number) { active.begin_drawing(number); }

void fill_box(int x, int y, int width, int height, std::uint32_t colour) {
    active.fill_box(x, y, width, height, colour);
}

void end_drawing() { active.end_drawing(); }

void close_window(int number) { active.close_window(number); }

void show_message(const char* title, const char* text) { active.show_message(title, text); }

void end_platform() {
    active.end_platform();
    std::exit(0);  // both tables' end_platform exit; this only tells the compiler
}
