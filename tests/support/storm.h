// What a restless user and window manager throw at a window while it is
// being drawn: close requests, key presses, clicks and pointer motion.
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
    void stop();
    int close_requests() const { return close_requests_; }
    int input_bursts() const { return input_bursts_; }

private:
    void run(const std::string& display_name, Window window);
    std::atomic<bool> stopping_{false};
    std::atomic<int> close_requests_{0};
    std::atomic<int> input_bursts_{0};
    std::thread thread_;
};

// Sends a WM_PROTOCOLS message to `window`, as a window manager does:
// data is the protocol's atom, then `time`, then `extra`.
void send_wm_protocol(Display* display, Window window, const char* protocol, long time, long extra = 0);

// WM_DELETE_WINDOW: the user asked to close the window.
inline void send_close_request(Display* display, Window window) {
    send_wm_protocol(display, window, "WM_DELETE_WINDOW", CurrentTime);
}
