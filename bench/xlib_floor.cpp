// The X11 rows' extra cases: a bare Xlib client of boxbench's frames that
// draws the run's 50,001 boxes with nothing around the X requests but what
// any well-behaved client must do each frame (a non-waiting look for one
// event, the box, the hand-over to the server), timed between the same
// one-pixel read-back barriers, and prints its rate on standard output.
// Its ratio to the floor (xcb_floor.cpp, the same requests through XCB)
// is what Xlib costs.
//
//   xlib_floor flush   XFlush after every frame, as boxbench did through Xlib
//   xlib_floor none    no per-frame flush: Xlib sends whenever its buffer
//                      fills, so this is what the server itself can take
//   xlib_floor sync    XSync after every frame: one round trip per box
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "workload/ranrot.h"
#include "workload/workload.h"

enum class Handover { flush, none, sync };

namespace {

constexpr int width = workload::width;
constexpr int height = workload::height;
constexpr unsigned long button_face = 0xf0f0f0ul;

struct Channel {
    int shift = 0;
    unsigned long levels = 0;
};

Channel channel_of(unsigned long mask) {
    Channel c;
    if (!mask) return c;
    while (!(mask & 1ul)) {
        mask >>= 1;
        ++c.shift;
    }
    c.levels = mask;
    return c;
}

// The pixel a TrueColor visual shows for a 0x00BBGGRR colour, each channel
// scaled to the nearest level it holds, as boxbench maps it.
struct PixelFormat {
    Channel red, green, blue;

    static unsigned long scale(const Channel& c, unsigned long v8) { return ((v8 * c.levels + 127u) / 255u) << c.shift; }
    unsigned long pixel(unsigned long colour) const {
        return scale(red, colour & 0xffu) | scale(green, (colour >> 8) & 0xffu) | scale(blue, (colour >> 16) & 0xffu);
    }
};

std::uint32_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// A reading taken only once the server has drawn everything asked before it.
std::uint32_t read_ticks(Display* display, Window window) {
    if (XImage* pixel = XGetImage(display, window, 0, 0, 1, 1, AllPlanes, ZPixmap)) XDestroyImage(pixel);
    return monotonic_ms();
}

// The window says it answers _NET_WM_PING, as boxbench's does, and so
// answers it as boxbench does: a window manager may treat a window that
// stays silent as hung.
Atom net_wm_ping = None;

void answer_ping(Display* display, XEvent& event) {
    if (event.type != ClientMessage || static_cast<Atom>(event.xclient.data.l[0]) != net_wm_ping) return;
    const Window root = DefaultRootWindow(display);
    event.xclient.window = root;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// boxbench's window in every attribute and property, so the window
// manager and the server treat both windows alike: a software cursor over
// the window costs the server work on every box that covers it, and a
// compositing window manager (kwin, mutter) decides from the properties
// what it does with the window (its name, class, process, the protocols it
// answers). The visual, depth, colormap and border are given as boxbench
// gives them, not inherited.
Window open_window(Display* display, const PixelFormat& format) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = format.pixel(button_face);
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(display, screen);
    attributes.cursor = XCreateFontCursor(display, XC_left_ptr);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                            FocusChangeMask;
    const int x = (DisplayWidth(display, screen) - width) / 2;
    const int y = (DisplayHeight(display, screen) - height) / 2;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                                        DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                                        CWBackPixel | CWBorderPixel | CWColormap | CWCursor | CWEventMask,
                                        &attributes);
    XFreeCursor(display, attributes.cursor);

    XSizeHints size{};
    size.flags = USPosition | PPosition | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    size.width = size.min_width = size.max_width = width;
    size.height = size.min_height = size.max_height = height;
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    char res_name[] = "boxbench";
    char res_class[] = "Boxbench";
    XClassHint klass{res_name, res_class};
    char title[] = "Vindarel";
    char* titles[] = {title};
    XTextProperty name{};
    const bool has_name = XStringListToTextProperty(titles, 1, &name) != 0;
    XSetWMProperties(display, window, has_name ? &name : nullptr, has_name ? &name : nullptr, nullptr, 0, &size, &wm,
                     &klass);
    if (has_name) XFree(name.value);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(title), static_cast<int>(std::strlen(title)));
    long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    net_wm_ping = XInternAtom(display, "_NET_WM_PING", False);
    Atom protocols[] = {XInternAtom(display, "WM_DELETE_WINDOW", False), net_wm_ping};
    XSetWMProtocols(display, window, protocols, 2);
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    long hints[5] = {1L << 1, 0, 0, 0, 0};  // decorations: none
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);

    XMapWindow(display, window);
    return window;
}

// Where the window and the frame around it are, and whether it is viewable.
struct Placement {
    int x = 0, y = 0;
    XWindowAttributes frame{};
    bool viewable = false;
    bool operator==(const Placement& o) const {
        return x == o.x && y == o.y && frame.x == o.frame.x && frame.y == o.frame.y &&
               frame.width == o.frame.width && frame.height == o.frame.height && viewable == o.viewable;
    }
};

Placement placement_of(Display* display, Window window) {
    Placement p;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a)) return p;
    p.viewable = a.map_state == IsViewable;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &p.x, &p.y, &child);
    Window top = window;
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        top = parent;
    }
    XGetWindowAttributes(display, top, &p.frame);
    return p;
}

// Blocks, for at most a few seconds, until the window is on screen and the
// window manager has stopped placing it: two readings 60 ms apart agree,
// as boxbench waits before its first reading. Starting at the first Expose
// instead put the first frames beside the window manager's own requests
// about the new window, and on a server that then never caught up with
// the client (on Xvfb with openbox, about half the runs) the floor ran a
// quarter faster than it ever does on a quiet server.
bool wait_until_still(Display* display, Window window) {
    constexpr int timeout_ms = 3000;
    constexpr int slice_ms = 60;
    const std::uint32_t start = monotonic_ms();
    Placement before = placement_of(display, window);
    for (;;) {
        const std::uint32_t slice_end = monotonic_ms() + slice_ms;
        for (int left = slice_ms; left > 0; left = static_cast<int>(slice_end - monotonic_ms())) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                answer_ping(display, event);
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, left);
        }
        const Placement now = placement_of(display, window);
        if (now.viewable && now == before) return true;
        before = now;
        if (monotonic_ms() - start > timeout_ms) return false;
    }
}

}  // namespace

// Outside the anonymous namespace so that a profiler can be told to count
// this function alone: it is the timed part.
__attribute__((noinline)) void draw_frames(Display* display, Window window, GC gc, const PixelFormat& format,
                                           Handover handover) {
    Ranrot generator;
    ranrot_seed(generator, workload::seed);
    for (int frame = 0; frame < workload::boxes; ++frame) {
        if (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            answer_ping(display, event);
        }
        const workload::Box box = workload::next_box([&](std::int32_t bound) { return ranrot_draw(generator, bound); });
        if (box.width > 0 && box.height > 0) {
            XSetForeground(display, gc, format.pixel(box.colour));
            if (box.width == 1 && box.height == 1)
                XDrawPoint(display, window, gc, box.x, box.y);
            else
                XFillRectangle(display, window, gc, box.x, box.y, static_cast<unsigned>(box.width),
                               static_cast<unsigned>(box.height));
        }
        if (handover == Handover::flush)
            XFlush(display);
        else if (handover == Handover::sync)
            XSync(display, False);
    }
}

int main(int argc, char** argv) {
    Handover handover;
    const char* mode = argc == 2 ? argv[1] : "";
    if (!std::strcmp(mode, "flush"))
        handover = Handover::flush;
    else if (!std::strcmp(mode, "none"))
        handover = Handover::none;
    else if (!std::strcmp(mode, "sync"))
        handover = Handover::sync;
    else {
        std::fprintf(stderr, "usage: xlib_floor flush|none|sync\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xlib_floor: cannot open display\n");
        return 1;
    }
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    if (visual->c_class != TrueColor) {
        std::fprintf(stderr, "xlib_floor: the default visual is not TrueColor\n");
        return 1;
    }
    const PixelFormat format{channel_of(visual->red_mask), channel_of(visual->green_mask),
                             channel_of(visual->blue_mask)};
    const Window window = open_window(display, format);
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    if (!wait_until_still(display, window)) {
        std::fprintf(stderr, "xlib_floor: the window did not reach the screen\n");
        return 1;
    }

    const std::uint32_t start = read_ticks(display, window);
    draw_frames(display, window, gc, format, handover);
    const std::uint32_t end = read_ticks(display, window);

    const double rate = workload::counted_frames / (static_cast<double>(end - start) / 1000.0);
    std::printf("%.1f\n", static_cast<double>(static_cast<float>(rate)));
    XFreeGC(display, gc);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
