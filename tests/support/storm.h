// What a restless user and window manager throw at a window while it is
// being drawn: close requests, key presses, clicks and pointer motion.
// Whatever it throws must arrive: stop() fails the test when a tool failed
// while the window was there, or when the window never received the storm
// (seen by a listener of the storm's own on the window, see arrived()).
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

class Storm {
public:
    // Starts storming `window` on `display_name` until stop() is called.
    Storm(const std::string& display_name, Window window);
    ~Storm();
    // Ends the storm; adds a test failure when it did not arrive.
    void stop();
    int close_requests() const { return close_requests_; }
    int input_bursts() const { return input_bursts_; }

    // What the window received, as the storm's listener saw it: events
    // sent to it (XSendEvent) and real input from the devices (XTEST,
    // through xdotool). A real click's press and release go only to the
    // one client that selects button presses on the window (the program),
    // so real pointer input is seen as the motion that takes the pointer
    // to the window for each click.
    struct Arrived {
        int sent_keys = 0, sent_button_releases = 0;
        int real_keys = 0, real_motion = 0;
    };
    Arrived arrived() const;
    // Why the storm did not arrive; empty when it did.
    std::string failure() const;

private:
    void run(const std::string& display_name, Window window);
    std::atomic<bool> stopping_{false};
    std::atomic<int> close_requests_{0};
    std::atomic<int> input_bursts_{0};
    std::atomic<int> sent_keys_{0}, sent_button_releases_{0}, real_keys_{0}, real_motion_{0};
    std::string tool_failure_;  // written by the storm's thread, read after it ended
    bool stopped_ = false;
    std::thread thread_;
};

// Sends a WM_PROTOCOLS message to `window`, as a window manager does:
// data is the protocol's atom, then `time`, then `extra`.
void send_wm_protocol(Display* display, Window window, const char* protocol, long time, long extra = 0);

// WM_DELETE_WINDOW: the user asked to close the window.
inline void send_close_request(Display* display, Window window) {
    send_wm_protocol(display, window, "WM_DELETE_WINDOW", CurrentTime);
}
