// Real Wayland compositors for the tests: headless sway (the main one),
// weston and cage, each started by the test on a private runtime directory
// as an unprivileged user (sway and cage refuse root), and the desktops'
// own: GNOME's mutter and KDE's kwin_wayland, each on a session bus of its
// own (a dbus-daemon the test starts and ends), with what the tests see through
// them: windows (sway's IPC), screenshots (grim, weston's screenshooter)
// and the tools a person's keyboard, pointer and clipboard stand in for.
// Starting and running tools: compositor.cpp; windows:
// compositor_windows.cpp; images and their comparison: image.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image.h"
#include "process.h"

enum class CompositorKind { sway, weston, cage, mutter, kwin };

struct CompositorOptions {
    CompositorKind kind = CompositorKind::sway;
    int width = 1280;
    int height = 1024;
    int scale = 1;
    // sway, mutter and kwin: Xwayland on, so X clients run under it (see
    // x_display()); the compositor is then their window manager too.
    bool xwayland = false;
    // sway only: lines added to its configuration (rules for windows).
    std::string sway_rules;
    // weston only: a shell other than its desktop shell, such as
    // "fullscreen-shell.so", which offers no xdg_wm_base.
    std::string weston_shell;
};

class Compositor {
public:
    explicit Compositor(const CompositorOptions& options = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool ok() const { return ok_; }
    // The compositor's own process.
    pid_t pid() const { return pid_; }
    // Why it is not ok, with the compositor's own last words.
    std::string failure() const;
    // The variables a client needs to reach this compositor (and no X
    // server), with its session bus where it has one.
    Environment client_environment() const;
    // The Xwayland display (":N") when started with xwayland; else empty.
    const std::string& x_display() const { return x_display_; }
    // What an X client needs to reach that display, and not the compositor.
    Environment x_client_environment() const;
    void kill_now();
    // Stops the compositor (SIGSTOP) or lets it go on (SIGCONT): one that
    // no longer reads its clients.
    void pause(bool paused);
    // Lets a paused compositor go on until it has handled what waited for
    // it and sleeps again, then stops it: one turn, however long the
    // machine takes to give it one. False when none came within `timeout`.
    bool one_turn(std::chrono::milliseconds timeout);

    // Runs a client tool (grim, wtype, wl-paste, ...) against the compositor,
    // bounded; its standard output.
    std::string run(const std::vector<std::string>& argv, int* exit_code = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // sway and kwin: a window as the compositor tells it
    // (compositor_windows.cpp). border: sway's ("csd", "normal", ...), or
    // kwin's "none" or "server". A query the compositor does not answer
    // adds a test failure and ends the wait.
    struct Window {
        std::string title, app_id, border;
        int x = 0, y = 0, width = 0, height = 0;  // the content area on the output
        int frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;  // with sway's border and title
        bool focused = false;
    };
    // Waits for a window titled `title`; false when none came.
    bool wait_for_window(const std::string& title, std::chrono::milliseconds timeout, Window* found = nullptr);
    bool wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout);
    bool wait_for_focus(const std::string& title, std::chrono::milliseconds timeout);

    // The whole output as the compositor shows it; empty when it failed.
    Image screenshot();
    // The output once it shows the 1000 x 700 picture `want` whole: at
    // `at` (the window's place), or wherever it is found. A compositor shows
    // a client's last commit only with its next repaint, so a screenshot
    // taken at once may hold an earlier frame: screenshots are taken until
    // one shows the picture, or `timeout` has passed (then the last one).
    struct Shown {
        Image shot;
        bool found = false;  // the picture's corners and middle are somewhere
        int x = -1, y = -1;
        long wrong = -1;  // pixels of the picture not as wanted there
        std::string first;  // the first of them
    };
    Shown wait_until_shown(const std::vector<std::uint32_t>& want, std::optional<std::pair<int, int>> at,
                           std::chrono::milliseconds timeout);

    // kwin: keeps the windows of process `pid` above the others; false
    // when kwin did not.
    bool keep_above(pid_t pid);

private:
    std::optional<std::string> windows();
    std::optional<std::string> kwin_script(const std::string& script);
    bool find_window(const std::string& windows, const std::string& title, Window& w) const;
    template <typename Holds>
    bool poll_windows(Holds holds, std::chrono::milliseconds timeout);

    CompositorOptions options_;
    int queries_ = 0;
    bool ok_ = false;
    pid_t pid_ = -1;
    pid_t bus_pid_ = -1;
    std::string why_;  // what went wrong before the compositor was started
    std::string dir_, bus_, socket_, log_, x_display_;
};
