// The X connection: opening it, the error handlers that keep the run going,
// and the end of the run. Every other file reaches the server through `conn`.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "backend.h"
#include "operations.h"
#include "platform/drawing_record.h"
#include "platform/platform.h"

namespace x11 {

Connection conn;

namespace {

int failure_count = 0;
char first_failure[256];
// Why there is no connection at all, for the end-of-run line.
char no_display[256];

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
    if (!conn.lost) record_failure("connection to the X server lost");
    record_drawing_stopped("connection to the X server lost");
    conn.lost = true;
    return 0;
}

void on_io_error_exit(Display* display, void*) { on_io_error(display); }

void intern_atoms() {
    const char* names[] = {"WM_PROTOCOLS",       "WM_DELETE_WINDOW",
                           "_NET_WM_PING",       "_NET_WM_NAME",
                           "_NET_WM_PID",        "UTF8_STRING",
                           "_MOTIF_WM_HINTS",    "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTING_WM_CHECK",   "CLIPBOARD",
                           "TARGETS",            "TEXT",
                           "TIMESTAMP",          "MULTIPLE",
                           "ATOM_PAIR",          "CLIPBOARD_MANAGER",
                           "SAVE_TARGETS",       "_BOXBENCH_SAVE_TARGETS",
                           "WM_STATE",           "_NET_SUPPORTED",
                           "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                           "_NET_WM_USER_TIME",  "_BOXBENCH_TIMESTAMP"};
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(count * sizeof(Atom) == sizeof(Atoms), "one name per atom");
    Atom atoms[count];
    XInternAtoms(conn.display, const_cast<char**>(names), count, False, atoms);
    std::memcpy(&conn.atoms, atoms, sizeof atoms);
}

Channel channel_of(unsigned long mask) {
    Channel c;
    if (mask == 0) return c;
    while (!(mask & 1ul)) {
        mask >>= 1;
        ++c.shift;
    }
    c.levels = mask;
    return c;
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

PixelFormat pixel_format_of(const Visual* visual) {
    PixelFormat f;
    f.red = channel_of(visual->red_mask);
    f.green = channel_of(visual->green_mask);
    f.blue = channel_of(visual->blue_mask);
    return f;
}

void record_failure(const char* what) {
    if (failure_count++ == 0) std::snprintf(first_failure, sizeof first_failure, "%s", what);
}

std::uint64_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool wait_for_input(int timeout_ms) {
    if (!connected()) return false;
    if (XPending(conn.display) > 0) return true;
    pollfd fd{ConnectionNumber(conn.display), POLLIN, 0};
    return poll(&fd, 1, timeout_ms) > 0;
}

void start_platform() {
    // A write to a server that has gone must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
    conn.display = XOpenDisplay(nullptr);
    if (!conn.display) {
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            std::snprintf(no_display, sizeof no_display, "cannot open display \"%s\"", name);
        else
            std::snprintf(no_display, sizeof no_display, "no display: DISPLAY is not set");
        return;
    }
    XSetIOErrorExitHandler(conn.display, on_io_error_exit, nullptr);
    conn.screen = DefaultScreen(conn.display);
    conn.root = RootWindow(conn.display, conn.screen);
    intern_atoms();
    choose_visual();
    conn.format = pixel_format_of(conn.visual);
}

void end_platform() {
    for (int number = 0; number < max_windows; ++number) close_window(number);
    if (conn.display) {
        if (!conn.lost) XCloseDisplay(conn.display);
        conn.display = nullptr;
    }
    if (failure_count > 0)
        std::fprintf(stderr, "boxbench: %d X failure%s, the first: %s\n", failure_count,
                     failure_count == 1 ? "" : "s", first_failure);
    // The rate of a run that drew nothing measures only the loop: say so,
    // so that nobody takes it for a result.
    if (!conn.drawn)
        std::fprintf(stderr, "boxbench: nothing was drawn: %s\n",
                     no_display[0]     ? no_display
                     : conn.lost       ? "connection to the X server lost"
                     : failure_count   ? first_failure
                                       : "no window was open");
    std::exit(0);
}

}  // namespace x11
