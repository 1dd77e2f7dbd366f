// Starting a compositor for a test (see compositor.h): the unprivileged
// user it runs as, its configuration, its start as that user, the wait
// until it answers, and its end; and running client tools against it.
// Start at Compositor::Compositor.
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
#include <sstream>
#include <thread>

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

}  // namespace

Compositor::Compositor(const CompositorOptions& options) : options_(options) {
    uid_t uid;
    gid_t gid;
    if (!compositor_identity(uid, gid)) {
        log_ = "";
        return;
    }
    char dir[] = "/tmp/boxbench-wayland-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    if (chown(dir, uid, gid) != 0 || chmod(dir, 0700) != 0) return;
    log_ = dir_ + "/compositor.log";

    Environment environment = {{"XDG_RUNTIME_DIR", dir_}, {"HOME", dir_}};
    std::vector<std::string> argv;
    if (options.kind == CompositorKind::sway) {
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

    const bool started = poll_until(
        [&] {
            socket_ = wayland_socket_in(dir_);
            return !socket_.empty() && socket_answers(socket_);
        },
        20s);
    if (!started) return;
    if (options.kind == CompositorKind::sway) {
        // The IPC answers once the config has been applied (the output's size).
        int code = -1;
        if (!poll_until(
                [&] {
                    run({"swaymsg", "-t", "get_version"}, &code, 5s);
                    return code == 0;
                },
                20s))
            return;
    } else if (options.weston_shell.empty()) {
        // weston's shell client draws the background some time after the
        // socket opens; a screenshot that works shows the output is up.
        if (!poll_until([&] { return !screenshot().pixels.empty(); }, 20s)) return;
    }
    if (options.xwayland) {
        if (!poll_until([&] { return !read_file(dir_ + "/x-display").empty(); }, 20s)) return;
        x_display_ = read_file(dir_ + "/x-display");
        while (!x_display_.empty() && (x_display_.back() == '\n')) x_display_.pop_back();
    }
    ok_ = true;
}

Compositor::~Compositor() {
    stop_process(pid_, SIGTERM);
    if (!dir_.empty()) {
        Process remove({"rm", "-rf", dir_}, Environment{});
        remove.wait(20s);
    }
}

std::string Compositor::failure() const {
    std::string log = read_file(log_);
    if (log.size() > 2000) log = log.substr(log.size() - 2000);
    return "the compositor did not start in time; its log ends:\n" + log;
}

Environment Compositor::x_client_environment() const {
    return {{"DISPLAY", x_display_}, {"WAYLAND_DISPLAY", ""}};
}

Environment Compositor::client_environment() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", dir_}, {"DISPLAY", ""}, {"SWAYSOCK", dir_ + "/sway.sock"}};
}

void Compositor::kill_now() { stop_process(pid_, SIGKILL); }

void Compositor::pause(bool paused) {
    if (pid_ > 0) kill(pid_, paused ? SIGSTOP : SIGCONT);
}

std::string Compositor::run(const std::vector<std::string>& argv, int* exit_code, std::chrono::milliseconds timeout) {
    Process tool(argv, client_environment());
    if (!tool.wait(timeout)) tool.kill_now();
    if (exit_code) *exit_code = tool.exit_code();
    return tool.output();
}

Image Compositor::screenshot() {
    Image image;
    if (options_.kind == CompositorKind::sway) {
        int code = -1;
        const std::string ppm = run({"grim", "-t", "ppm", "-"}, &code);
        if (code != 0 || !image_from_ppm(ppm, image)) image = Image{};
        return image;
    }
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
