// Real parts for the X11 tests: a private Xvfb on a free display number, a
// real window manager on it (openbox unless a test names another), or an
// X server the test started otherwise (Xwayland), and the
// command-line tools a person's keyboard and clipboard stand in for, run on
// it. Programs are started on it with Process (process.h).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "process.h"

struct ServerOptions {
    int width = 1280;
    int height = 1024;
    int depth = 24;
    // The window manager to start, with its packaged configuration: openbox,
    // i3, awesome, xfwm4, metacity, fluxbox, icewm or kwin; empty for none.
    std::string window_manager = "openbox";
    // Xvfb also listens on TCP (port 6000 + N), for a client that reaches
    // it as another machine's would: "localhost:N".
    bool listen_tcp = false;
    // An X server already running (":N"), such as a compositor's Xwayland:
    // the session attaches to it and starts neither Xvfb nor a window
    // manager; whoever started the server ends it.
    std::string display;
};

class XSession {
public:
    explicit XSession(const ServerOptions& options = {});
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }      // the test's own connection
    bool ok() const { return display_ != nullptr; }
    // The Xvfb this session started; -1 for a server it attached to.
    pid_t server_pid() const { return server_; }
    // Why the window manager asked for is not running; empty when it is.
    const std::string& window_manager_failure() const { return window_manager_failure_; }
    void kill_server();
    // Stops the X server (SIGSTOP) or lets it go on (SIGCONT): one that no
    // longer reads its clients.
    void pause(bool paused);

    // Runs a tool (xdotool, xclip, xrandr...) on this display; its stdout.
    std::string run(const std::vector<std::string>& argv, int* exit_code = nullptr);

    // The first top-level client window whose WM_NAME is `title`, waiting up
    // to `timeout`; None when it never showed up.
    Window wait_for_window(const std::string& title, std::chrono::milliseconds timeout);
    // Waits until `window` has the keyboard focus, as a person looks for
    // before typing at it; false when it never gets it.
    bool wait_for_focus(Window window, std::chrono::milliseconds timeout);
    // Waits until no window titled `title` is mapped.
    bool wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout);

    // Root-relative position and size of a window's client area.
    struct Geometry {
        int x, y, width, height;
    };
    Geometry geometry(Window window);
    std::string property_string(Window window, const char* property);

private:
    void start_window_manager(const std::string& name);

    pid_t server_ = -1;
    pid_t window_manager_ = -1;
    std::string home_;  // the window manager's own empty home directory
    std::string window_manager_failure_;
    std::string name_;
    Display* display_ = nullptr;
};
