// The X connection: opening it, the error handlers that keep the run going,
// and the end of the run. Every other file reaches the server through `conn`.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"

namespace x11 {

Connection conn;

namespace {

// A protocol error never ends the run. One is expected and harmless: the
// tick barrier's one-pixel XGetImage fails with BadMatch while a window
// is not fully on screen; the XSync inside the same round trip still holds.
int on_x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_GetImage && error->error_code == BadMatch) return 0;
    // Drawing on a window that no longer exists: another client destroyed it.
    if (error->error_code == BadDrawable || error->error_code == BadWindow)
        for (const WindowSlot& slot : conn.windows)
            if (slot.id != None && slot.id == error->resourceid)
                record_drawing_stopped("the window was destroyed by another client");
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    char what[256];
    std::snprintf(what, sizeof what, "%s (request %d.%d, resource 0x%lx)", text, error->request_code,
                  error->minor_code, error->resourceid);
    record_failure(what);
    return 0;
}

// Called when the connection breaks. Returning lets Xlib go on as a no-op
// instead of exiting; the run then completes without drawing.
int on_io_error(Display*) {
    connection_lost();
    return 0;
}

void on_io_error_exit(Display* display, void*) { on_io_error(display); }

void intern_atoms() {
#define X11_ATOM_NAME(field, name) name,
    const char* names[] = {X11_ATOMS(X11_ATOM_NAME)};
#undef X11_ATOM_NAME
    constexpr int count = sizeof names / sizeof names[0];
    Atom atoms[count];
    XInternAtoms(conn.display, const_cast<char**>(names), count, False, atoms);
    int next = 0;
#define X11_ATOM_BIND(field, name) conn.atoms.field = atoms[next++];
    X11_ATOMS(X11_ATOM_BIND)
#undef X11_ATOM_BIND
}

// The channel's pixel for each 8-bit value: its mask's lowest bit says
// where it sits, the mask shifted down how many levels it has.
void fill_channel(unsigned long (&values)[256], unsigned long mask) {
    int shift = 0;
    unsigned long levels = 0;
    if (mask != 0) {
        while (!(mask & 1ul)) {
            mask >>= 1;
            ++shift;
        }
        levels = mask;
    }
    for (unsigned long v8 = 0; v8 < 256; ++v8) values[v8] = ((v8 * levels + 127u) / 255u) << shift;
}

// The default visual when it is TrueColor, else the deepest TrueColor one.
void choose_visual() {
    conn.visual = DefaultVisual(conn.display, conn.screen);
    conn.depth = DefaultDepth(conn.display, conn.screen);
    conn.colormap = DefaultColormap(conn.display, conn.screen);
    if (conn.visual->c_class == TrueColor) return;
    XVisualInfo info;
    // Depth 32 is left out: its alpha would be blended by a compositor.
    for (int depth : {30, 24, 16, 15}) {
        if (XMatchVisualInfo(conn.display, conn.screen, depth, TrueColor, &info)) {
            conn.visual = info.visual;
            conn.depth = info.depth;
            conn.colormap = XCreateColormap(conn.display, conn.root, info.visual, AllocNone);
            return;
        }
    }
    record_failure("no TrueColor visual: box colours will be wrong");
}

}  // namespace

void handle_protocol_error(const xcb_generic_error_t& error) {
    XErrorEvent event{};
    event.type = 0;
    event.display = conn.display;
    event.resourceid = error.resource_id;
    event.serial = error.full_sequence;
    event.error_code = error.error_code;
    event.request_code = error.major_code;
    event.minor_code = static_cast<unsigned char>(error.minor_code);
    on_x_error(conn.display, &event);
}

void connection_lost() {
    if (!conn.lost) record_failure("connection to the X server lost");
    record_drawing_stopped("connection to the X server lost");
    conn.lost = true;
}

PixelFormat pixel_format_of(const Visual* visual) {
    PixelFormat f;
    fill_channel(f.red, visual->red_mask);
    fill_channel(f.green, visual->green_mask);
    fill_channel(f.blue, visual->blue_mask);
    return f;
}

bool wait_for_input(int timeout_ms) {
    if (!connected()) return false;
    if (XPending(conn.display) > 0) return true;
    pollfd fd{ConnectionNumber(conn.display), POLLIN, 0};
    return poll(&fd, 1, timeout_ms) > 0;
}

Probed open_display(std::string& why) {
    // A write to a server that has gone must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
    conn.display = XOpenDisplay(nullptr);
    if (conn.display) return Probed::ready;
    const char* name = std::getenv("DISPLAY");
    why = name && *name ? "cannot open display \"" + std::string(name) + "\"" : "no display: DISPLAY is not set";
    return Probed::absent;
}

void start_platform() {
    std::string why;
    if (!conn.display && open_display(why) != Probed::ready) {
        record_failure(why.c_str());
        return;
    }
    XSetIOErrorExitHandler(conn.display, on_io_error_exit, nullptr);
    conn.xcb = XGetXCBConnection(conn.display);
    conn.screen = DefaultScreen(conn.display);
    conn.root = RootWindow(conn.display, conn.screen);
    intern_atoms();
    choose_visual();
    conn.format = pixel_format_of(conn.visual);
}

// The layer has closed the windows and reported the failures.
void end_platform(int exit_code, const char*) {
    if (conn.display) {
        // Xlib knows a display whose connection broke and closes it without
        // waiting on the server; closing runs Xft's hook, which frees its fonts.
        XCloseDisplay(conn.display);
        conn.display = nullptr;
        conn.xcb = nullptr;
    }
    std::exit(exit_code);
}

}  // namespace x11
