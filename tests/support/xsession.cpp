// A private Xvfb with a real window manager, and what the tests ask it
// (see xsession.h). Start at XSession::XSession.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "waits.h"

namespace {

// Xlib's default handler ends the process on a protocol error, and a window can vanish between
// being listed and being asked about. With this one installed, such a call just reports failure.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::string window_name(Display* display, Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

// Searches depth first. The callers' depth of 2 covers the root's children and two levels below
// them, because a window manager may wrap a client's window in frames of its own.
Window find_titled(Display* display, Window parent, const std::string& title, int depth) {
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        XWindowAttributes a;
        // A window is viewable only when all its ancestors are mapped, so a subtree under an
        // unmapped window can be skipped whole.
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        if (window_name(display, children[i]) == title)
            found = children[i];
        else if (depth > 0)
            found = find_titled(display, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

bool window_manager_announced(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // A missing property, or one of another type, still returns Success but with no items, hence
    // the test of `count`.
    const bool present = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                            &type, &format, &count, &after, &data) == Success &&
                         data && count == 1;
    if (data) XFree(data);
    return present;
}

// i3 asks its first-run questions with the keyboard grabbed when it finds
// no configuration; this is the least one that skips them.
const char* const i3_config = "# i3 config file (v4)\nfont pango:monospace 8\n";

// How each window manager is started as its desktop session starts it.
std::vector<std::string> window_manager_command(const std::string& name, const std::string& home) {
    if (name == "openbox") return {"openbox", "--sm-disable"};
    if (name == "i3") {
        const std::string config = home + "/i3.config";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // i3 is started.
        std::ofstream(config) << i3_config;
        return {"i3", "-c", config};
    }
    // xfwm4 reads its settings from xfconfd, reached over a session bus.
    if (name == "xfwm4") return {"dbus-run-session", "--", "xfwm4"};
    // kwin registers itself and its shortcuts (kglobalaccel) on the session
    // bus; startplasma-x11 starts it with --replace.
    if (name == "kwin") return {"dbus-run-session", "--", "kwin_x11", "--replace"};
    return {name};
}

// What a window manager's session sets besides its home directory.
Environment window_manager_environment(const std::string& name, const std::string& home) {
    if (name != "kwin") return {};
    // Qt would look for a Wayland compositor first; KDE's session names
    // itself so kwin reads its own defaults (the Breeze title bar).
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directory(runtime);
    // Qt expects the runtime directory to be open to its owner alone.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    return {{"QT_QPA_PLATFORM", "xcb"},
            {"XDG_RUNTIME_DIR", runtime},
            {"XDG_CURRENT_DESKTOP", "KDE"},
            {"KDE_FULL_SESSION", "true"},
            {"KDE_SESSION_VERSION", "5"}};
}

}  // namespace

// Either attaches to a running server or starts Xvfb and then the window manager. Each early
// return before the connection opens leaves `display_` null, which is how ok() reports failure; an
// attached session keeps `server_` at -1.
XSession::XSession(const ServerOptions& options) {
    if (!options.display.empty()) {
        name_ = options.display;
        XSetErrorHandler(ignore_x_errors);
        display_ = XOpenDisplay(name_.c_str());
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
    // With -displayfd, Xvfb picks a free display itself and writes its number and a newline to the
    // pipe. -noreset keeps it from resetting when its last client leaves.
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                     options.listen_tcp ? "-listen" : "-nolisten", "tcp", "-noreset"},
                    on_display(""), -1, -1, fds[1]);
    // With the test's own copy of the write end closed, an Xvfb that dies early ends the pipe, and
    // the loop below stops at once instead of waiting out the 20 s.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    char c;
    // The 200 ms slices let the deadline be checked while nothing arrives. "99" and a newline make
    // `number` "99".
    while (Clock::now() < deadline && poll(&p, 1, 200) >= 0) {
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "XSession: Xvfb reported no display within 20 s\n");
        return;
    }
    name_ = ":" + number;
    XSetErrorHandler(ignore_x_errors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_ || options.window_manager.empty()) return;
    start_window_manager(options.window_manager);
}

// Waits in two stages that share one 30 s deadline: first for the announcement, then for proof
// that a window gets mapped.
void XSession::start_window_manager(const std::string& name) {
    // Its own empty home: the packaged configuration, nobody's settings.
    char home[] = "/tmp/boxbench-test-home-XXXXXX";
    if (!mkdtemp(home)) return;
    home_ = home;
    Environment environment = on_display(name_);
    // Empty XDG values count as unset, so programs fall back to directories under the new HOME
    // rather than inheriting the user's.
    environment.insert(environment.end(), {{"HOME", home_}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""}});
    const Environment session = window_manager_environment(name, home_);
    environment.insert(environment.end(), session.begin(), session.end());
    window_manager_ = spawn(window_manager_command(name, home_), environment, -1, -1);
    const auto wm_deadline = Clock::now() + std::chrono::seconds(30);
    while (!window_manager_announced(display_) && Clock::now() < wm_deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!window_manager_announced(display_)) {
        window_manager_failure_ = name + " did not announce itself within 30 s";
        return;
    }
    // Window managers announce themselves before they handle map requests,
    // and some (openbox) drop those that come too early: a window of our
    // own, asked again until it is mapped, shows it has started managing.
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    bool managed = false;
    for (int tick = 0; !managed && Clock::now() < wm_deadline; ++tick) {
        // Asks again every tenth tick, about 200 ms apart. The window manager receives the request
        // in the server's stead, so the probe turns viewable only once it has acted.
        if (tick % 10 == 0) XMapWindow(display_, probe);
        XSync(display_, False);
        XWindowAttributes a{};
        managed = XGetWindowAttributes(display_, probe, &a) && a.map_state == IsViewable;
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!managed) std::fprintf(stderr, "XSession: %s did not manage a window within 30 s\n", name.c_str());
    XDestroyWindow(display_, probe);
    // Waits until the server has handled the destruction, so no test meets the probe among its
    // windows.
    XSync(display_, False);
}

// The order matters: the window manager stops while its server still runs, the connection closes
// before the server goes, since Xlib ends a process that loses its server, and the home is removed
// last. The error code keeps remove_all from throwing here.
XSession::~XSession() {
    stop_process(window_manager_, SIGTERM);
    if (display_) XCloseDisplay(display_);
    stop_process(server_, SIGTERM);
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
}

void XSession::pause(bool paused) {
    // The guard matters: kill() with -1 would signal every process the user may signal. While the
    // server is stopped, any call here that needs its reply blocks.
    if (server_ > 0) kill(server_, paused ? SIGSTOP : SIGCONT);
}

void XSession::kill_server() {
    // The test's own connection goes first, or Xlib would end the test.
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    stop_process(server_, SIGKILL);
}

std::string XSession::run(const std::vector<std::string>& argv, int* exit_code) {
    Process tool(argv, name_);
    tool.wait(std::chrono::seconds(20));
    if (exit_code) *exit_code = tool.exit_code();
    return tool.output();
}

Window XSession::wait_for_window(const std::string& title, std::chrono::milliseconds timeout) {
    Window found = None;
    // Each attempt overwrites `found`, so after a timeout it holds the last search's None.
    poll_until([&] { return (found = find_titled(display_, DefaultRootWindow(display_), title, 2)) != None; },
               timeout);
    return found;
}

bool XSession::wait_for_focus(Window window, std::chrono::milliseconds timeout) {
    return poll_until(
        [&] {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            // Only the window itself counts; focus on its frame or on a child of it does not.
            return focus == window;
        },
        timeout);
}

// The search passes over windows that are not viewable, so one that is merely unmapped or
// minimized counts as gone too.
bool XSession::wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout) {
    return poll_until([&] { return find_titled(display_, DefaultRootWindow(display_), title, 2) == None; }, timeout);
}

XSession::Geometry XSession::geometry(Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes give a position relative to the parent, often a frame: a client at 4,24 in a
    // borderless frame at 100,50 must come out as 104,74. Translating the window's own origin to
    // the root gives that.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return Geometry{x, y, a.width, a.height};
}

std::string XSession::property_string(Window window, const char* property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string result;
    // The length is in 32-bit units, so up to 16,384 bytes are read. A property that is not set
    // leaves the result empty.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 8)
            result.assign(reinterpret_cast<char*>(data), count);
        else if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                result.append(i ? "," : "").append(std::to_string(reinterpret_cast<unsigned long*>(data)[i]));
    }
    if (data) XFree(data);
    return result;
}
