// The window and the result box under each window manager a user may run:
// one row per desktop, each on its own Xvfb with the window manager's
// packaged configuration. What a row cannot hold for a reason of the
// window manager's own is a named expectation of that row.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <thread>

#include "tests/support/boxes.h"
#include "tests/support/readback.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// What becomes of the benchmark window.
enum class WindowGets {
    // managed as a normal top-level window, undecorated and in place
    managed,
    // framed by the window manager in spite of its request, so taken back
    // and shown override-redirect (awesome: its rules give every normal
    // window a title bar and a border)
    taken_back,
    // no window manager: the window places itself
    itself,
};

// Where the result box's frame ends up.
enum class BoxPlace {
    // the frame, as drawn, centred on the monitor
    frame_centred,
    // the frame's corner where the box asked for its own corner: awesome
    // adds title bar and border a while after mapping the box and places
    // the frame at the spot, so the box cannot centre what it cannot see
    frame_at_asked_corner,
};

struct Desktop {
    const char* name;
    const char* window_manager;
    WindowGets window;
    BoxPlace box;
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

constexpr int screen_width = 1280, screen_height = 1024;

struct Rect {
    int x, y, width, height;
};

Rect rect_of(Display* display, Window window, int* border = nullptr) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    if (border) *border = a.border_width;
    return Rect{x, y, a.width, a.height};
}

// The window that holds `window` directly below the root: its frame, or
// itself when nobody framed it.
Window outermost(Display* display, Window window) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == None) return window;
        window = parent;
    }
}

// The frame as drawn: the client grown by _NET_FRAME_EXTENTS where set,
// else the outermost window with its border.
Rect visible_frame(XSession& x, Window window) {
    const Rect client = rect_of(x.display(), window);
    const std::string extents = x.property_string(window, "_NET_FRAME_EXTENTS");
    long l = 0, r = 0, t = 0, b = 0;
    if (!extents.empty()) std::sscanf(extents.c_str(), "%ld,%ld,%ld,%ld", &l, &r, &t, &b);
    if (l || r || t || b)
        return Rect{client.x - int(l), client.y - int(t), client.width + int(l + r), client.height + int(t + b)};
    int border = 0;
    const Rect outer = rect_of(x.display(), outermost(x.display(), window), &border);
    return Rect{outer.x - border, outer.y - border, outer.width + 2 * border, outer.height + 2 * border};
}

class Desktops : public ::testing::TestWithParam<Desktop> {};

TEST_P(Desktops, WindowInPlaceUndecoratedExactThenBoxCentredFocusedDismissed) {
    const Desktop& d = GetParam();
    ServerOptions options;
    options.window_manager = d.window_manager;
    XSession x(options);
    ASSERT_TRUE(x.ok());
    Display* display = x.display();

    {
        Process probe({built_binary("frame_probe")}, x.name());
        const Window window = x.wait_for_window("Vindarel", 20s);
        ASSERT_NE(window, None) << probe.errors();
        ASSERT_TRUE(probe.wait_for_output("drawn", 120s)) << probe.errors();

        int border = -1;
        const Rect client = rect_of(display, window, &border);
        EXPECT_EQ(client.x, (screen_width - 1000) / 2);
        EXPECT_EQ(client.y, (screen_height - 700) / 2);
        EXPECT_EQ(client.width, 1000);
        EXPECT_EQ(client.height, 700);
        // Nothing drawn around it: no border of its own, no frame larger
        // than it.
        EXPECT_EQ(border, 0);
        int frame_border = 0;
        const Rect outer = rect_of(display, outermost(display, window), &frame_border);
        EXPECT_EQ(frame_border, 0);
        EXPECT_EQ(outer.x, client.x);
        EXPECT_EQ(outer.y, client.y);
        EXPECT_EQ(outer.width, client.width);
        EXPECT_EQ(outer.height, client.height);

        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(display, window, &a));
        EXPECT_EQ(a.override_redirect != False, d.window == WindowGets::taken_back);
        if (d.window == WindowGets::managed) {
            EXPECT_EQ(x.property_string(window, "WM_STATE").substr(0, 2), "1,") << "managed, in the normal state";
        }

        std::string first;
        const long wrong = wrong_pixels(display, window, render_boxes(run_boxes(), 1000, 700), 1000, 700, first);
        EXPECT_EQ(wrong, 0) << "first difference at " << first;
    }
    ASSERT_TRUE(x.wait_for_window_gone("Vindarel", 10s));

    // The focus request goes to the root window, where this connection
    // sees it too.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Process run({built_binary("boxbench")}, x.name());
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    ASSERT_NE(box, None) << run.errors();
    ASSERT_TRUE(x.wait_for_focus(box, 5s)) << "the box takes the keyboard focus";

    const std::string user_time = x.property_string(box, "_NET_WM_USER_TIME");
    ASSERT_FALSE(user_time.empty());
    EXPECT_NE(user_time, "0");
    if (d.window != WindowGets::itself) {
        long asked_at = -1;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (asked_at == -1 && std::chrono::steady_clock::now() < deadline) {
            XEvent event;
            XPending(display);  // reads what the server has sent
            while (XCheckTypedEvent(display, ClientMessage, &event))
                if (event.xclient.message_type == active_window && event.xclient.window == box)
                    asked_at = event.xclient.data.l[1];
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(std::to_string(asked_at), user_time) << "_NET_ACTIVE_WINDOW carries the box's timestamp";
    }
    XSelectInput(display, root, NoEventMask);

    const Rect frame = visible_frame(x, box);
    const Rect client = rect_of(display, box);
    if (d.box == BoxPlace::frame_centred) {
        EXPECT_NEAR(frame.x + frame.width / 2.0, screen_width / 2.0, 1.0);
        EXPECT_NEAR(frame.y + frame.height / 2.0, screen_height / 2.0, 1.0);
    } else {
        EXPECT_EQ(frame.x, (screen_width - client.width) / 2);
        EXPECT_EQ(frame.y, (screen_height - client.height) / 2);
    }

    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s)) << "Enter dismisses the box";
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    X11, Desktops,
    ::testing::Values(Desktop{"openbox", "openbox", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"i3", "i3", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"awesome", "awesome", WindowGets::taken_back, BoxPlace::frame_at_asked_corner},
                      Desktop{"xfwm4", "xfwm4", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"metacity", "metacity", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"fluxbox", "fluxbox", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"icewm", "icewm", WindowGets::managed, BoxPlace::frame_centred},
                      Desktop{"NoWindowManager", "", WindowGets::itself, BoxPlace::frame_centred}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

}  // namespace
