// Real parts for the tests: a private Xvfb on a free display number, a real
// window manager on it (openbox unless a test names another), processes
// started against it, and the command-line tools a person's keyboard and
// clipboard stand in for.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// Changes to a child's environment: each name with its value; an empty
// value removes the variable.
using Environment = std::vector<std::pair<std::string, std::string>>;

// A child process with its standard output and error collected in files.
class Process {
public:
    // On X display `display` (none when empty), never on a Wayland
    // compositor the test itself may run under.
    Process(const std::vector<std::string>& argv, const std::string& display);
    Process(const std::vector<std::string>& argv, const Environment& environment);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Waits for the exit; false on timeout. exit_code() is -1 after a signal.
    bool wait(std::chrono::milliseconds timeout);
    bool running();
    // Waits until standard output holds `text`; false on timeout or exit.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    void kill_now();
    int exit_code() const { return exit_code_; }
    int signal() const { return signal_; }
    std::string output() const;
    std::string errors() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int exit_code_ = -1;
    int signal_ = 0;
    std::string out_path_, err_path_;
};

struct ServerOptions {
    int width = 1280;
    int height = 1024;
    int depth = 24;
    // The window manager to start, with its packaged configuration: openbox,
    // i3, awesome, xfwm4, metacity, fluxbox, icewm or kwin; empty for none.
    std::string window_manager = "openbox";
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
    // Why the window manager asked for is not running; empty when it is.
    const std::string& window_manager_failure() const { return window_manager_failure_; }
    void kill_server();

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

// Path of a binary built alongside the tests (set by CMake).
std::string built_binary(const char* name);
