// The storm thrown at a window (see storm.h): close requests and input
// sent to it as events, clicks and keys through xdotool, and a listener
// that counts what reached the window. Start at Storm::run().
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "storm.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "xsession.h"

void send_wm_protocol(Display* display, Window window, const char* protocol, long time, long extra) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = time;
    event.xclient.data.l[2] = extra;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

namespace {

// Input events sent to the window itself, as a client may send them. They
// leave no key or button held in the server, whatever becomes of the window
// between a press and its release.
void send_input(Display* display, Window window, int type, unsigned detail, unsigned state) {
    XEvent event{};
    event.xkey.type = type;  // the key and button events share this layout
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = 20;
    event.xkey.y = 30;
    event.xkey.same_screen = True;
    event.xkey.state = state;
    event.xkey.keycode = detail;
    const long mask = type == KeyPress     ? KeyPressMask
                      : type == KeyRelease ? KeyReleaseMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(display, window, True, mask, &event);
}

void send_keys_and_right_click(Display* display, Window window) {
    struct Key {
        KeySym sym;
        unsigned state;
    };
    for (const Key key : {Key{XK_a, 0}, Key{XK_Return, 0}, Key{XK_Escape, 0}, Key{XK_space, 0}, Key{XK_Tab, 0},
                          Key{XK_F4, Mod1Mask}}) {
        const unsigned code = XKeysymToKeycode(display, key.sym);
        send_input(display, window, KeyPress, code, key.state);
        send_input(display, window, KeyRelease, code, key.state);
    }
    send_input(display, window, ButtonPress, Button3, 0);
    send_input(display, window, ButtonRelease, Button3, Button3Mask);
    XFlush(display);
}

// The storm's listener: its own selection on the window, of events any
// number of clients may select, so it takes nothing from the program.
void listen(Display* display, Window window) {
    XSelectInput(display, window, KeyPressMask | ButtonReleaseMask | PointerMotionMask);
    XSync(display, False);
}

// The window is still there (the listener's connection ignores errors).
bool window_exists(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

}  // namespace

Storm::Storm(const std::string& display_name, Window window)
    : thread_([this, display_name, window] { run(display_name, window); }) {}

Storm::~Storm() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

Storm::Arrived Storm::arrived() const {
    return Arrived{sent_keys_, sent_button_releases_, real_keys_, real_motion_};
}

std::string Storm::failure() const {
    if (!tool_failure_.empty()) return tool_failure_;
    const Arrived a = arrived();
    if (input_bursts_ == 0) return "no burst of input was thrown at the window";
    if (a.sent_keys == 0) return "no key sent to the window arrived";
    if (a.sent_button_releases == 0) return "no button event sent to the window arrived";
    if (a.real_keys == 0) return "no real key press (xdotool key) reached the window";
    if (a.real_motion == 0) return "no real pointer motion (xdotool mousemove) reached the window";
    return "";
}

void Storm::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (stopped_) return;
    stopped_ = true;
    const Arrived a = arrived();
    const std::string why = failure();
    if (!why.empty())
        ADD_FAILURE() << "the storm did not arrive: " << why << " (bursts " << input_bursts_ << ", sent keys "
                      << a.sent_keys << ", sent button releases " << a.sent_button_releases << ", real keys "
                      << a.real_keys << ", real motion " << a.real_motion << ")";
}

void Storm::run(const std::string& display_name, Window window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) {
        tool_failure_ = "cannot open display " + display_name;
        return;
    }
    Display* listener = XOpenDisplay(display_name.c_str());
    if (!listener) {
        tool_failure_ = "cannot open display " + display_name + " for the listener";
        XCloseDisplay(display);
        return;
    }
    listen(listener, window);
    const auto count_arrivals = [&] {
        XSync(listener, False);
        while (XPending(listener)) {
            XEvent event;
            XNextEvent(listener, &event);
            if (event.xany.window != window) continue;
            const bool sent = event.xany.send_event;
            if (event.type == KeyPress) ++(sent ? sent_keys_ : real_keys_);
            if (event.type == ButtonRelease && sent) ++sent_button_releases_;
            if (event.type == MotionNotify && !sent) ++real_motion_;
        }
    };
    const std::string id = std::to_string(window);
    while (!stopping_) {
        send_close_request(display, window);
        ++close_requests_;
        send_keys_and_right_click(display, window);
        // Real input through XTEST, at the pointer and the focus: left
        // clicks and keys that neither the window manager nor the result
        // box acts on, since the window may be gone before a burst ends.
        // Keys first: a short run may be over before a burst is.
        Process input({"xdotool", "mousemove", "--window", id, "500", "350", "key", "a", "b", "click", "1",
                       "mousemove", "--window", id, "20", "30", "click", "1"},
                      display_name);
        // Let the burst finish, however slow the machine: one killed
        // half-way would leave a key or button held down.
        if (!input.wait(std::chrono::seconds(60))) {
            tool_failure_ = "xdotool did not finish a burst within 60 s";
            input.kill_now();
            break;
        }
        count_arrivals();
        // A burst may fail only because the window went during it (the
        // run ended): xdotool's --window then names no window.
        if (input.exit_code() != 0 && window_exists(listener, window)) {
            tool_failure_ = "xdotool failed with exit code " + std::to_string(input.exit_code()) +
                            " while the window was there: " + input.errors();
            break;
        }
        ++input_bursts_;
    }
    count_arrivals();
    XCloseDisplay(listener);
    XCloseDisplay(display);
}
