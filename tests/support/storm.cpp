// The storm thrown at a window (see storm.h): close requests and input
// sent to it as events, clicks through xdotool. Start at Storm::run().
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

}  // namespace

Storm::Storm(const std::string& display_name, Window window)
    : thread_([this, display_name, window] { run(display_name, window); }) {}

Storm::~Storm() { stop(); }

void Storm::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void Storm::run(const std::string& display_name, Window window) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return;
    const std::string id = std::to_string(window);
    while (!stopping_) {
        send_close_request(display, window);
        ++close_requests_;
        send_keys_and_right_click(display, window);
        // Real input through XTEST, at the pointer and the focus: left
        // clicks and keys that neither the window manager nor the result
        // box acts on, since the window may be gone before a burst ends.
        Process input({"xdotool", "mousemove", "--window", id, "500", "350", "click", "1", "mousemove", "--window",
                       id, "20", "30", "click", "1", "key", "a", "b"},
                      display_name);
        // Let the burst finish, however slow the machine: one killed
        // half-way would leave a key or button held down.
        input.wait(std::chrono::seconds(60));
        ++input_bursts_;
    }
    XCloseDisplay(display);
}
