// The thin layer between the benchmark run and the window system.
//
// Each function is one operation of the run, named as the run names it.
// Three backends implement the list: platform/x11/ and platform/wayland/
// in namespaces of their own (x11::fill_box, wayland::fill_box, declared
// in each one's operations.h), between which platform/window_systems.cpp
// chooses at start, and platform/win32/, the only backend of the Windows
// build, under these very names. Nothing here exposes a window-system
// type: windows are small numbers chosen by the caller, colours are
// 0x00BBGGRR integers.
#pragma once

#include <cstdint>
#include <string>

// How a window is framed. Popup: no caption, no frame, no system menu,
// centred on the primary screen (the requested position is ignored).
enum class WindowStyle { popup_centred };

// What dispatch_event() handled. The run ignores these; they exist so the
// layer can be tested and so a close request is visibly turned into an event.
enum EventCode : int {
    event_none = 0,   // nothing was pending
    event_close = 1,  // the window manager asked a window to close
    event_input = 2,  // a key, button or pointer event
    event_other = 3,  // anything else (exposure, configuration, protocol)
};

// Starts the window, drawing and message services. Never fails: without a
// display every later operation still runs, drawing nothing.
void start_platform();

// Opens and shows window `number` with a client area of width x height
// (clamped to the primary screen), returning once it is on screen or a short
// bounded wait has passed. Without a display nothing happens.
void open_window(int number, int x, int y, int width, int height,
                 const char* title, WindowStyle style);

// Milliseconds from a monotonic counter, wrapping at 2^32. Every drawing
// request made before the call is finished on the server when it returns;
// the wait for that depends on nothing the screen shows, so a covered or
// hidden window is timed as a shown one. A wait that cannot finish in its
// bound marks the run (platform/drawing_record.h).
std::int32_t read_ticks();

// Handles at most one pending event without waiting.
int dispatch_event();

// Opens a drawing context on window `number` with black pen, brush and front
// colour; ends any context still open. A missing window gives an empty one.
void begin_drawing(int number);

// Fills [x, x + width) x [y, y + height) of the current context's window,
// outline and interior in `colour`, clipped to the window.
void fill_box(int x, int y, int width, int height, std::uint32_t colour);

// Hands the context's drawing to the window system and releases it.
void end_drawing();

// Destroys window `number`; does nothing if it is not open.
void close_window(int number);

// Shows a modal box with one OK button and blocks until it is dismissed.
// Where no box can be shown, `text` goes to standard error as one line.
// When drawing stopped before the last frame, a line saying so follows
// `text` in the box and on standard error.
void show_message(const char* title, const char* text);

// Closes every window still open, releases the services and ends the
// process with exit code 0.
[[noreturn]] void end_platform();

// --- Portable pieces the run and the tests use (ranrot.cpp, format.cpp) ---

// Resets the generator; the draws that follow form one fixed sequence.
void seed_random(std::int32_t seed);

// A draw in [0, bound], both ends included.
std::int32_t draw_random(std::int32_t bound);

// red + 256 * green + 65536 * blue: red in the low byte, the top byte 0.
constexpr std::uint32_t compose_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return static_cast<std::uint32_t>(red) + 256u * static_cast<std::uint32_t>(green) +
           65536u * static_cast<std::uint32_t>(blue);
}

// The value widened to double, in fixed-point notation with `digits` digits
// after the point, as printf's %.*f writes it.
std::string format_number(float value, int digits);
