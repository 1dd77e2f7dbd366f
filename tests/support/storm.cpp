#include "storm.h"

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
        // Real input through XTEST at the pointer, and keys sent straight
        // to the window whatever has the focus.
        Process input({"xdotool", "mousemove", "--window", id, "500", "350", "click", "1", "mousemove", "--window",
                       id, "20", "30", "click", "3", "key", "--window", id, "a", "Return", "Escape", "space", "Tab",
                       "alt+F4", "key", "a", "Escape"},
                      display_name);
        // Let the burst finish, however slow the machine: one killed
        // half-way would leave a key or button held down.
        input.wait(std::chrono::seconds(60));
        ++input_bursts_;
    }
    XCloseDisplay(display);
}
