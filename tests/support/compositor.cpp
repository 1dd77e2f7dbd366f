// Starting a compositor for a test (see compositor.h): the unprivileged
// user it runs as, its configuration, its start as that user, the wait
// until it answers, and its end; and running client tools against it.
// mutter and kwin_wayland run as ourselves (they need no unprivileged
// user) on a bus of their own: their input and screenshots are D-Bus
// services. Start at Compositor::Compositor.
#include "compositor.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "files.h"
#include "waits.h"

namespace {

using namespace std::chrono_literals;

// The unprivileged user the compositors run as when the tests run as root.
const char* const compositor_user = "boxbench-compositor";

// Who the compositor runs as: ourselves, or, as root, a system user made
// once (useradd, bounded; a parallel test making it too is no failure).
bool compositor_identity(uid_t& uid, gid_t& gid) {
    if (geteuid() != 0) {
        uid = geteuid();
        gid = getegid();
        return true;
    }
    if (!getpwnam(compositor_user)) {
        Process add({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                     "--shell", "/usr/sbin/nologin", compositor_user},
                    Environment{});
        add.wait(30s);
    }
    const passwd* user = getpwnam(compositor_user);
    if (!user) return false;
    uid = user->pw_uid;
    gid = user->pw_gid;
    return true;
}

bool socket_answers(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// The compositor's Wayland socket in `dir`, once it has made one.
std::string wayland_socket_in(const std::string& dir) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) found = dir + "/" + name;
        }
        closedir(d);
    }
    return found;
}

std::string sway_config(const CompositorOptions& o, const std::string& dir) {
    std::ostringstream c;
    c << "output HEADLESS-1 resolution " << o.width << "x" << o.height << " scale " << o.scale << "\n";
    if (o.xwayland) {
        // Xwayland admits only sway's user; the tests' X clients run as root
        // (xhost's connection also starts the lazily started server).
        c << "xwayland enable\n";
        c << "exec xhost +si:localuser:root && printenv DISPLAY > " << dir << "/x-display.part && mv " << dir
          << "/x-display.part " << dir << "/x-display\n";
    } else {
        c << "xwayland disable\n";
    }
    c << o.sway_rules;
    return c.str();
}

// What mutter and kwin start once their Xwayland is up (each hands it
// DISPLAY): it lets in clients of our own user, who lack the compositor's
// cookie (mutter's Xwayland admits only holders of its XAUTHORITY file),
// then names the display in `dir`/x-display. xhost's connection is the
// proof that the display answers. Both compositors end when the program
// they started ends, so it stays.
std::string x_display_script(const std::string& dir) {
    return "#!/bin/sh\ntimeout 20 xhost +si:localuser:\"$(id -un)\" > " + dir + "/x-display.log 2>&1 && printenv DISPLAY > " +
           dir + "/x-display.part && mv " + dir + "/x-display.part " + dir + "/x-display\nexec sleep 3600\n";
}

// No panel, so the whole output shows windows; no fading when idle.
std::string weston_config() { return "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n"; }

pid_t start_as(uid_t uid, gid_t gid, const std::vector<std::string>& argv, const Environment& environment,
               const std::string& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    const int null_fd = open("/dev/null", O_RDWR);
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(log_fd, 1);
    dup2(log_fd, 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    clearenv();
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

const char* program_of(CompositorKind kind) {
    switch (kind) {
        case CompositorKind::sway: return "sway";
        case CompositorKind::weston: return "weston";
        case CompositorKind::cage: return "cage";
        case CompositorKind::mutter: return "mutter";
        case CompositorKind::kwin: return "kwin_wayland";
    }
    return "";
}

bool on_path(const std::string& program) {
    Process which({"sh", "-c", "command -v \"$0\"", program}, Environment{});
    return which.wait(10s) && which.exit_code() == 0;
}

// Whether the bus at `address` has given `name` an owner yet.
bool bus_has(const std::string& address, const std::string& name) {
    Process ask({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                {{"DBUS_SESSION_BUS_ADDRESS", address}});
    if (!ask.wait(5s)) ask.kill_now();
    return ask.output().find("boolean true") != std::string::npos;
}

}  // namespace

Compositor::Compositor(const CompositorOptions& options) : options_(options) {
    const CompositorKind kind = options.kind;
    const bool own_bus = kind == CompositorKind::mutter || kind == CompositorKind::kwin;
    if (!on_path(program_of(kind))) {
        why_ = std::string(program_of(kind)) + " is not installed (the desktops group of scripts/install-deps.sh installs it)";
        return;
    }
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (!own_bus && !compositor_identity(uid, gid)) {
        why_ = "no unprivileged user to run the compositor as";
        return;
    }
    char dir[] = "/tmp/boxbench-wayland-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    if (chown(dir, uid, gid) != 0 || chmod(dir, 0700) != 0) return;
    log_ = dir_ + "/compositor.log";

    Environment environment = {{"XDG_RUNTIME_DIR", dir_}, {"HOME", dir_}};
    if (own_bus) {
        bus_ = "unix:path=" + dir_ + "/bus";
        bus_pid_ = start_as(uid, gid,
                            {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_},
                            environment, dir_ + "/bus.log");
        if (!poll_until([&] { return socket_answers(dir_ + "/bus"); }, 20s)) {
            why_ = "the session bus did not start in 20 s: " + read_file(dir_ + "/bus.log");
            return;
        }
        environment.push_back({"DBUS_SESSION_BUS_ADDRESS", bus_});
    }
    std::vector<std::string> argv;
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string x_display_start = dir_ + "/x-display.sh";
    if (options.xwayland && own_bus) {
        write_file(x_display_start, x_display_script(dir_));
        chmod(x_display_start.c_str(), 0700);
    }
    if (kind == CompositorKind::mutter) {
        argv = {"mutter", "--wayland", "--headless", "--virtual-monitor", size, "--wayland-display=wayland-1"};
        // mutter starts Xwayland unless told not to, and runs a command
        // given after "--" once it is up.
        if (options.xwayland) {
            argv.insert(argv.end(), {"--", x_display_start});
        } else {
            argv.push_back("--no-x11");
        }
    } else if (kind == CompositorKind::kwin) {
        // The packaged binary carries a file capability that a machine
        // without it cannot grant (its start fails: "Operation not
        // permitted"); a plain copy has none. Its Qt platform plugin looks
        // at the program's name, so the copy keeps it.
        const std::string bin = dir_ + "/bin";
        mkdir(bin.c_str(), 0700);
        Process copy({"cp", "/usr/bin/kwin_wayland", bin + "/kwin_wayland"}, Environment{});
        if (!copy.wait(20s) || copy.exit_code() != 0) {
            why_ = "kwin_wayland could not be copied: " + copy.errors();
            return;
        }
        // Test clients may use the restricted interfaces (fake input,
        // screenshots), as the desktop's own programs do.
        environment.insert(environment.end(), {{"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
                                               {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}});
        argv = {bin + "/kwin_wayland", "--virtual", "--width", std::to_string(options.width), "--height",
                std::to_string(options.height), "--socket", "wayland-1"};
        // kwin runs the programs named after its options once Wayland and
        // Xwayland are up (each without arguments: kwin would read them as
        // its own options).
        if (options.xwayland) argv.insert(argv.end(), {"--xwayland", x_display_start});
    } else if (kind == CompositorKind::cage) {
        // cage runs one application and ends with it: a placeholder that
        // lives as long as the compositor may. Its headless output has
        // wlroots' size, 1280 x 720.
        environment.insert(environment.end(), {{"WLR_BACKENDS", "headless"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"}});
        argv = {"cage", "--", "sleep", "3600"};
    } else if (kind == CompositorKind::sway) {
        write_file(dir_ + "/sway.config", sway_config(options, dir_));
        environment.insert(environment.end(), {{"WLR_BACKENDS", "headless"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                               {"SWAYSOCK", dir_ + "/sway.sock"}});
        argv = {"sway", "--config", dir_ + "/sway.config"};
    } else {
        write_file(dir_ + "/weston.ini", weston_config());
        argv = {"weston",
                "--backend=headless-backend.so",
                "--use-pixman",
                "--debug",
                "--idle-time=0",
                "--socket=wayland-1",
                "--config=" + dir_ + "/weston.ini",
                "--width=" + std::to_string(options.width),
                "--height=" + std::to_string(options.height),
                "--scale=" + std::to_string(options.scale)};
        if (!options.weston_shell.empty()) argv.push_back("--shell=" + options.weston_shell);
    }
    pid_ = start_as(uid, gid, argv, environment, log_);

    // mutter takes some 10 s to start on a busy machine.
    const bool started = poll_until(
        [&] {
            socket_ = wayland_socket_in(dir_);
            return !socket_.empty() && socket_answers(socket_);
        },
        60s);
    if (!started) return;
    if (own_bus) {
        // The input and screenshot services the tests use.
        const std::string service =
            kind == CompositorKind::mutter ? "org.gnome.Mutter.RemoteDesktop" : "org.kde.KWin.ScreenShot2";
        if (!poll_until([&] { return bus_has(bus_, service); }, 30s)) {
            why_ = "the compositor started but offers no " + service + " on its bus";
            return;
        }
    } else if (options.kind == CompositorKind::sway) {
        // The IPC answers once the config has been applied (the output's size).
        int code = -1;
        if (!poll_until(
                [&] {
                    run({"swaymsg", "-t", "get_version"}, &code, 5s);
                    return code == 0;
                },
                20s))
            return;
    } else if (options.kind == CompositorKind::weston && options.weston_shell.empty()) {
        // weston's shell client draws the background some time after the
        // socket opens; a screenshot that works shows the output is up.
        if (!poll_until([&] { return !screenshot().pixels.empty(); }, 20s)) return;
    }
    if (options.xwayland) {
        // sway starts Xwayland lazily, at xhost's connection; mutter and
        // kwin start it before the program they run.
        if (!poll_until([&] { return !read_file(dir_ + "/x-display").empty(); }, 30s)) {
            const std::string xhost = read_file(dir_ + "/x-display.log");
            why_ = "the compositor's Xwayland did not answer within 30 s" + (xhost.empty() ? "" : ": " + xhost);
            return;
        }
        x_display_ = read_file(dir_ + "/x-display");
        while (!x_display_.empty() && (x_display_.back() == '\n')) x_display_.pop_back();
    }
    ok_ = true;
}

Compositor::~Compositor() {
    stop_process(pid_, SIGTERM);
    stop_process(bus_pid_, SIGTERM);
    if (!dir_.empty()) {
        Process remove({"rm", "-rf", dir_}, Environment{});
        remove.wait(20s);
    }
}

std::string Compositor::failure() const {
    if (!why_.empty() && log_.empty()) return why_;
    std::string log = read_file(log_);
    if (!why_.empty()) return why_ + "; its log ends:\n" + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    if (log.size() > 2000) log = log.substr(log.size() - 2000);
    return "the compositor did not start in time; its log ends:\n" + log;
}

Environment Compositor::x_client_environment() const {
    return {{"DISPLAY", x_display_}, {"WAYLAND_DISPLAY", ""}};
}

Environment Compositor::client_environment() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", dir_}, {"DISPLAY", ""}, {"SWAYSOCK", dir_ + "/sway.sock"},
            {"DBUS_SESSION_BUS_ADDRESS", bus_}};
}

void Compositor::kill_now() { stop_process(pid_, SIGKILL); }

void Compositor::pause(bool paused) {
    if (pid_ > 0) kill(pid_, paused ? SIGSTOP : SIGCONT);
}

namespace {

// How often `pid` has gone to sleep of its own accord: waiting for its
// clients, or stopped. -1 once it is gone.
long voluntary_switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

}  // namespace

bool Compositor::one_turn(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return false;
    const long before = voluntary_switches(pid_);
    pause(false);
    const bool turned = before >= 0 && poll_until([&] { return voluntary_switches(pid_) != before; }, timeout);
    pause(true);
    return turned;
}

std::string Compositor::run(const std::vector<std::string>& argv, int* exit_code, std::chrono::milliseconds timeout) {
    Process tool(argv, client_environment());
    if (!tool.wait(timeout)) tool.kill_now();
    if (exit_code) *exit_code = tool.exit_code();
    return tool.output();
}

Image Compositor::screenshot() {
    Image image;
    if (options_.kind == CompositorKind::sway || options_.kind == CompositorKind::cage) {
        int code = -1;
        const std::string ppm = run({"grim", "-t", "ppm", "-"}, &code);
        if (code != 0 || !image_from_ppm(ppm, image)) image = Image{};
        return image;
    }
    // mutter and kwin offer theirs only over D-Bus, with the pixels in a
    // descriptor: the tests read the committed buffer there instead.
    if (options_.kind != CompositorKind::weston) return image;
    // weston's screenshooter (allowed by --debug) writes a PNG into the
    // directory it runs in.
    const std::string shots = dir_ + "/shots";
    Process remove({"rm", "-rf", shots}, Environment{});
    remove.wait(20s);
    mkdir(shots.c_str(), 0700);
    int code = -1;
    run({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", shots}, &code);
    std::string png;
    if (DIR* d = opendir(shots.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name).find(".png") != std::string::npos) png = shots + "/" + entry->d_name;
        closedir(d);
    }
    if (code != 0 || png.empty() || !image_from_png(png, image)) image = Image{};
    return image;
}

Compositor::Shown Compositor::wait_until_shown(const std::vector<std::uint32_t>& want,
                                               std::optional<std::pair<int, int>> at,
                                               std::chrono::milliseconds timeout) {
    Shown shown;
    poll_until(
        [&] {
            shown.shot = screenshot();
            if (shown.shot.pixels.empty()) return false;
            if (at) {
                shown.found = true;
                std::tie(shown.x, shown.y) = *at;
            } else {
                shown.found = find_picture(shown.shot, want, 1000, 700, shown.x, shown.y);
            }
            return shown.found &&
                   (shown.wrong = wrong_pixels_at(shown.shot, shown.x, shown.y, want, 1000, 700, shown.first)) == 0;
        },
        timeout);
    return shown;
}
