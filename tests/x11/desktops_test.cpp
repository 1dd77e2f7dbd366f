// The window and the result box under each window manager a user may run:
// one row per desktop, each on its own Xvfb with the window manager's
// packaged configuration, and the rows of GNOME and KDE, whose compositors
// manage X windows through their own Xwayland. What a row cannot hold for
// a reason of the window manager's own is a named expectation of that row.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/boxes.h"
#include "tests/support/compositor.h"
#include "tests/support/readback.h"
#include "tests/support/waits.h"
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

struct Desktop {
    const char* name;
    const char* window_manager;
    WindowGets window;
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

// The timestamp of the first _NET_ACTIVE_WINDOW request for `window` this
// connection sees on the root window within 5 s; -1 when none came.
long activation_time(Display* display, Window window) {
    const Atom active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        XPending(display);  // reads what the server has sent
        while (XCheckTypedEvent(display, ClientMessage, &event))
            if (event.xclient.message_type == active_window && event.xclient.window == window)
                return event.xclient.data.l[1];
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// The run's window from the frames of `probe`, already started: in the
// middle of the screen, 1000 x 700, nothing drawn around it, managed or
// not as the row expects, and holding exactly the run's boxes.
void expect_window_in_place_undecorated_exact(XSession& x, Process& probe, WindowGets expected) {
    Display* display = x.display();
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
    EXPECT_EQ(a.override_redirect != False, expected == WindowGets::taken_back);
    if (expected == WindowGets::managed) {
        EXPECT_EQ(x.property_string(window, "WM_STATE").substr(0, 2), "1,") << "managed, in the normal state";
    }

    std::string first;
    const long wrong = wrong_pixels(display, window, render_boxes(run_boxes(), 1000, 700), 1000, 700, first);
    EXPECT_EQ(wrong, 0) << "first difference at " << first;
}

// The result box of `run`, which was started after the root window's
// SubstructureNotify was selected: up, focused as a well-behaved client
// asks (its _NET_WM_USER_TIME in _NET_ACTIVE_WINDOW, where a window manager
// runs), and centred frame and all, as a Windows message box is. None when
// it never came up.
Window expect_box_focused_centred(XSession& x, Process& run, bool window_manager) {
    Display* display = x.display();
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    if (box == None) {
        ADD_FAILURE() << "no result box: " << run.errors();
        return None;
    }
    EXPECT_TRUE(x.wait_for_focus(box, 5s)) << "the box takes the keyboard focus";

    const std::string user_time = x.property_string(box, "_NET_WM_USER_TIME");
    EXPECT_FALSE(user_time.empty());
    EXPECT_NE(user_time, "0");
    if (window_manager) {
        EXPECT_EQ(std::to_string(activation_time(display, box)), user_time)
            << "_NET_ACTIVE_WINDOW carries the box's timestamp";
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);

    const Rect frame = visible_frame(x, box);
    EXPECT_NEAR(frame.x + frame.width / 2.0, screen_width / 2.0, 1.0);
    EXPECT_NEAR(frame.y + frame.height / 2.0, screen_height / 2.0, 1.0);
    return box;
}

class Desktops : public ::testing::TestWithParam<Desktop> {};

TEST_P(Desktops, WindowInPlaceUndecoratedExactThenBoxCentredFocusedDismissed) {
    const Desktop& d = GetParam();
    ServerOptions options;
    options.window_manager = d.window_manager;
    XSession x(options);
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(x.window_manager_failure(), "") << "(the desktops group of scripts/install-deps.sh installs it)";

    {
        Process probe({built_binary("frame_probe")}, x.name());
        expect_window_in_place_undecorated_exact(x, probe, d.window);
    }
    ASSERT_TRUE(x.wait_for_window_gone("Vindarel", 10s));

    // The focus request goes to the root window, where this connection
    // sees it too.
    XSelectInput(x.display(), DefaultRootWindow(x.display()), SubstructureNotifyMask);
    Process run({built_binary("boxbench")}, x.name());
    ASSERT_NE(expect_box_focused_centred(x, run, d.window != WindowGets::itself), None);

    x.run({"xdotool", "key", "Return"});
    ASSERT_TRUE(run.wait(10s)) << "Enter dismisses the box";
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    X11, Desktops,
    ::testing::Values(Desktop{"openbox", "openbox", WindowGets::managed},
                      Desktop{"i3", "i3", WindowGets::managed},
                      Desktop{"awesome", "awesome", WindowGets::taken_back},
                      Desktop{"xfwm4", "xfwm4", WindowGets::managed},
                      Desktop{"metacity", "metacity", WindowGets::managed},
                      Desktop{"fluxbox", "fluxbox", WindowGets::managed},
                      Desktop{"icewm", "icewm", WindowGets::managed},
                      Desktop{"kwin", "kwin", WindowGets::managed},
                      Desktop{"NoWindowManager", "", WindowGets::itself}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

Window top_level_titled(Display* display, const std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name && title == name) found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// Under Xwayland the compositor places the X windows and draws (or not)
// their decorations; what it shows is read from its IPC and a screenshot.
// sway floats the fixed-size window, draws nothing around it (it reads the
// request for no decorations as client-side ones) and centres it on the
// output, which is the program's own spot; it floats the box as a dialog
// with its border and title and centres that frame.
TEST(Xwayland, SwayShowsTheWindowInPlaceUndecoratedExactThenTheBoxCentredFocusedDismissed) {
    CompositorOptions options;
    options.xwayland = true;
    Compositor sway(options);
    ASSERT_TRUE(sway.ok()) << sway.failure();
    const std::string x_display = sway.x_display();
    const Environment x_client = sway.x_client_environment();

    {
        Process probe({built_binary("frame_probe")}, x_client);
        ASSERT_TRUE(sway.wait_for_window("Vindarel", 20s)) << probe.errors();
        ASSERT_TRUE(probe.wait_for_output("drawn", 120s)) << probe.errors();
        Compositor::Window w;
        ASSERT_TRUE(sway.wait_for_window("Vindarel", 5s, &w));
        EXPECT_EQ(w.x, (screen_width - 1000) / 2);
        EXPECT_EQ(w.y, (screen_height - 700) / 2);
        EXPECT_EQ(w.width, 1000);
        EXPECT_EQ(w.height, 700);
        EXPECT_EQ(w.border, "csd") << "sway draws nothing around it";
        EXPECT_EQ(w.frame_x, w.x);
        EXPECT_EQ(w.frame_y, w.y);
        EXPECT_EQ(w.frame_width, w.width);
        EXPECT_EQ(w.frame_height, w.height);
        // The probe's "drawn" says the X server has the frames' pixels;
        // Xwayland hands them to sway with its next commit, and sway shows
        // them with its next frame after that: a screenshot at once may
        // still show an earlier frame (CI, 2026-12-19: 515,804 pixels off).
        // The pixels are checked once sway shows the last frame, or as they
        // stand after 10 s.
        const Compositor::Shown shown =
            sway.wait_until_shown(render_boxes(run_boxes(), 1000, 700), std::pair(w.x, w.y), 10s);
        EXPECT_EQ(shown.wrong, 0) << "first difference at " << shown.first;
    }
    ASSERT_TRUE(sway.wait_for_window_gone("Vindarel", 10s));

    Display* display = XOpenDisplay(x_display.c_str());
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    Process run({built_binary("boxbench")}, x_client);
    ASSERT_TRUE(sway.wait_for_window("Benchgmark-Ergebnis", 120s)) << run.errors();
    EXPECT_TRUE(sway.wait_for_focus("Benchgmark-Ergebnis", 5s)) << "the box takes the keyboard focus";
    const Window box = top_level_titled(display, "Benchgmark-Ergebnis");
    ASSERT_NE(box, None);
    unsigned char* data = nullptr;
    Atom type;
    int format;
    unsigned long count, after;
    long user_time = -1;
    if (XGetWindowProperty(display, box, XInternAtom(display, "_NET_WM_USER_TIME", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
        user_time = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    EXPECT_GT(user_time, 0);
    EXPECT_EQ(activation_time(display, box), user_time) << "_NET_ACTIVE_WINDOW carries the box's timestamp";
    XCloseDisplay(display);

    Compositor::Window b;
    ASSERT_TRUE(sway.wait_for_window("Benchgmark-Ergebnis", 5s, &b));
    EXPECT_NEAR(b.frame_x + b.frame_width / 2.0, screen_width / 2.0, 1.0);
    EXPECT_NEAR(b.frame_y + b.frame_height / 2.0, screen_height / 2.0, 1.0);

    int code = -1;
    sway.run({"wtype", "-s", "300", "-k", "Return"}, &code);
    EXPECT_EQ(code, 0) << "wtype";
    ASSERT_TRUE(run.wait(10s)) << "Enter dismisses the box";
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
}

// GNOME and KDE Plasma run X programs through the Xwayland of their
// compositor, which is then the X window manager too: mutter 43 headless
// and kwin_wayland 5.27 --virtual, each started with Xwayland on its own
// session bus (tests/support/compositor.cpp). boxbench is given the X
// display and no Wayland compositor, so it takes its X11 backend: its
// windows on the X display are the proof. The window and the box are
// checked as in the rows above; the keys are a person's, typed on the
// compositor's keyboard (the copy coming at all shows the compositor gave
// the box the focus too), the copy is read with xclip on the X display.
struct XwaylandDesktop {
    const char* name;
    CompositorKind kind;
    // Types on the compositor's keyboard: gnome_input (mutter's remote
    // desktop), kde_input (kwin's fake input).
    const char* keyboard;
    // A key typed before each that counts, which the box ignores: headless
    // mutter's seat has a keyboard only while a remote-desktop session's
    // virtual one exists, and Xwayland, told of it then, misses the first
    // key. Empty where none is lost.
    const char* waking_key;
    // kwin clicks through its fake input; gnome_input types keys only
    // (mutter's remote desktop places a pointer absolutely only on a
    // screen cast's stream), so GNOME's click is XTest's inside Xwayland
    // (xdotool), which the compositor does not see.
    bool compositor_clicks;
    // mutter takes over the selection of a client that goes (its own
    // clipboard manager); kwin keeps nothing without Klipper.
    bool keeps_copy;
    // The compositor tells the box its frame before the map, so the box
    // shows up centred; kwin answers no such request: it frames the box
    // where it asked to be and the box then moves itself to the centre.
    bool shown_in_place;
};

// Whether the frame around `box` moved once it was on screen, from the
// root's SubstructureNotify events this connection has kept queued since
// before the box came.
bool moved_after_map(Display* display, Window box) {
    Window frame = outermost(display, box);
    const Rect final_place = rect_of(display, frame);
    auto of_frame = [](Display*, XEvent* e, XPointer arg) -> Bool {
        const Window w = *reinterpret_cast<Window*>(arg);
        return (e->type == MapNotify && e->xmap.window == w) ||
               (e->type == ConfigureNotify && e->xconfigure.window == w);
    };
    XSync(display, False);
    bool mapped = false, moved = false;
    XEvent event;
    while (XCheckIfEvent(display, &event, of_frame, reinterpret_cast<XPointer>(&frame))) {
        if (event.type == MapNotify) mapped = true;
        else if (mapped && (event.xconfigure.x != final_place.x || event.xconfigure.y != final_place.y)) moved = true;
    }
    return moved;
}

void PrintTo(const XwaylandDesktop& d, std::ostream* os) { *os << d.name; }

class XwaylandDesktops : public ::testing::TestWithParam<XwaylandDesktop> {};

const std::regex box_copy(
    "---------------------------\nBenchgmark-Ergebnis\n---------------------------\n"
    "avg-FPS =  [0-9]+\\.[0-9] FPS\n---------------------------\nOK\n---------------------------\n");

TEST_P(XwaylandDesktops, WindowInPlaceUndecoratedExactThenBoxFocusedCopiesAndIsDismissed) {
    const XwaylandDesktop& d = GetParam();
    CompositorOptions options;
    options.kind = d.kind;
    options.xwayland = true;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    ServerOptions server;
    server.display = compositor.x_display();
    XSession x(server);
    ASSERT_TRUE(x.ok()) << "no connection to Xwayland at " << server.display;
    Display* display = x.display();
    const Environment x_client = compositor.x_client_environment();
    auto type = [&](const char* key) {
        int code = -1;
        std::vector<std::string> argv{built_binary(d.keyboard), "keys", key};
        if (*d.waking_key) argv.insert(argv.begin() + 2, d.waking_key);
        const std::string said = compositor.run(argv, &code);
        EXPECT_EQ(code, 0) << d.keyboard << " " << key << ": " << said;
    };

    {
        Process probe({built_binary("frame_probe")}, x_client);
        expect_window_in_place_undecorated_exact(x, probe, WindowGets::managed);
    }
    ASSERT_TRUE(x.wait_for_window_gone("Vindarel", 10s));

    // One run: the box, its copy, Enter, and the copy after the exit.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    {
        Process run({built_binary("boxbench")}, x_client);
        const Window box = expect_box_focused_centred(x, run, true);
        ASSERT_NE(box, None);
        const Rect client = rect_of(display, box);
        EXPECT_GT(visible_frame(x, box).height, client.height) << "the compositor's title bar above the box";
        EXPECT_EQ(moved_after_map(display, box), !d.shown_in_place);

        std::string copy;
        type("ctrl+c");
        EXPECT_TRUE(poll_until(
            [&] { return std::regex_match(copy = x.run({"xclip", "-o", "-selection", "clipboard"}), box_copy); },
            10s))
            << "Ctrl+C copies the box: " << copy;
        ASSERT_TRUE(run.running()) << "Ctrl+C leaves the box up";
        type("Return");
        ASSERT_TRUE(run.wait(20s)) << "Enter dismisses the box";
        EXPECT_EQ(run.signal(), 0);
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(run.errors(), "");

        const std::string after = x.run({"xclip", "-o", "-selection", "clipboard"});
        if (d.keeps_copy) {
            EXPECT_EQ(after, copy) << "the compositor keeps the copy after the program has gone";
        } else {
            EXPECT_EQ(after.find("Benchgmark"), std::string::npos) << "nothing keeps the copy: " << after;
        }
    }
    ASSERT_TRUE(x.wait_for_window_gone("Benchgmark-Ergebnis", 10s));

    // Another run: a click on OK.
    Process run({built_binary("boxbench")}, x_client);
    const Window box = x.wait_for_window("Benchgmark-Ergebnis", 120s);
    ASSERT_NE(box, None) << run.errors();
    ASSERT_TRUE(x.wait_for_focus(box, 5s));
    // Aimed where the button is once the box has settled, as a person does.
    poll_until(
        [&] {
            const Rect frame = visible_frame(x, box);
            return std::abs(2 * frame.y + frame.height - screen_height) <= 2;
        },
        5s);
    const Rect client = rect_of(display, box);
    const std::string ok_x = std::to_string(client.x + client.width - 55);
    const std::string ok_y = std::to_string(client.y + client.height - 24);
    if (d.compositor_clicks) {
        int code = -1;
        const std::string said = compositor.run({built_binary(d.keyboard), "click", ok_x, ok_y}, &code);
        EXPECT_EQ(code, 0) << said;
    } else {
        x.run({"xdotool", "mousemove", ok_x, ok_y, "click", "1"});
    }
    ASSERT_TRUE(run.wait(20s)) << "a click on OK dismisses the box";
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(run.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Xwayland, XwaylandDesktops,
    ::testing::Values(XwaylandDesktop{"GNOME", CompositorKind::mutter, "gnome_input", "Shift_L", false, true, true},
                      XwaylandDesktop{"KDE", CompositorKind::kwin, "kde_input", "", true, false, false}),
    [](const ::testing::TestParamInfo<XwaylandDesktop>& info) { return info.param.name; });

}  // namespace
