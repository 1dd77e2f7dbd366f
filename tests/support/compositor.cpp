#include "compositor.h"

#include <cairo.h>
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
#include <regex>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The unprivileged user the compositors run as when the tests run as root.
const char* const compositor_user = "boxbench-compositor";

template <typename Ready>
bool poll_until(Ready ready, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!ready()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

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

void stop(pid_t& pid) {
    if (pid <= 0) return;
    for (int sig : {SIGTERM, SIGKILL}) {
        kill(-pid, sig);
        kill(pid, sig);
        int status;
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid, &status, WNOHANG) != 0) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
}

bool parse_ppm(const std::string& data, Image& image) {
    std::istringstream in(data);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    in.get();
    if (magic != "P6" || max != 255 || image.width <= 0 || image.height <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    const std::size_t offset = static_cast<std::size_t>(in.tellg());
    if (data.size() < offset + count * 3) return false;
    image.pixels.resize(count);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;
    for (std::size_t i = 0; i < count; ++i, p += 3) image.pixels[i] = p[0] | p[1] << 8 | p[2] << 16;
    return true;
}

bool load_png(const std::string& path, Image& image) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(png);
        image.width = cairo_image_surface_get_width(png);
        image.height = cairo_image_surface_get_height(png);
        const int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
                image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                    (argb >> 16 & 0xff) | (argb & 0xff00) | (argb & 0xff) << 16;
            }
    }
    cairo_surface_destroy(png);
    return ok;
}

// One node of sway's tree by its title: what precedes the name in the same
// object is the node's own (children come after it).
bool find_node(const std::string& tree, const std::string& title, Compositor::Window& w) {
    const std::regex name_re("\"name\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), name_re); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str() != title) continue;
        const std::size_t at = static_cast<std::size_t>(it->position());
        const std::size_t start = tree.rfind("\"id\"", at);
        if (start == std::string::npos) return false;
        const std::string own = tree.substr(start, at - start);
        const std::regex rect_re(
            "\"(rect|window_rect)\"\\s*:\\s*\\{\\s*\"x\"\\s*:\\s*(-?\\d+)\\s*,\\s*\"y\"\\s*:\\s*(-?\\d+)\\s*,"
            "\\s*\"width\"\\s*:\\s*(\\d+)\\s*,\\s*\"height\"\\s*:\\s*(\\d+)");
        int rect[4] = {}, window_rect[4] = {};
        for (auto r = std::sregex_iterator(own.begin(), own.end(), rect_re); r != std::sregex_iterator(); ++r) {
            int* into = (*r)[1] == "rect" ? rect : window_rect;
            for (int i = 0; i < 4; ++i) into[i] = std::stoi((*r)[i + 2]);
        }
        std::smatch m;
        w.title = title;
        w.x = rect[0] + window_rect[0];
        w.y = rect[1] + window_rect[1];
        w.width = window_rect[2];
        w.height = window_rect[3];
        w.frame_x = rect[0];
        w.frame_y = rect[1];
        w.frame_width = rect[2];
        w.frame_height = rect[3];
        w.focused = std::regex_search(own, m, std::regex("\"focused\"\\s*:\\s*true"));
        if (std::regex_search(own, m, std::regex("\"border\"\\s*:\\s*\"([a-z]+)\""))) w.border = m[1];
        const std::string after = tree.substr(at, 4000);
        if (std::regex_search(after, m, std::regex("\"app_id\"\\s*:\\s*\"([^\"]*)\""))) w.app_id = m[1];
        return true;
    }
    return false;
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
    } else {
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
    stop(pid_);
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

void Compositor::kill_now() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string Compositor::run(const std::vector<std::string>& argv, int* exit_code, std::chrono::milliseconds timeout) {
    Process tool(argv, client_environment());
    if (!tool.wait(timeout)) tool.kill_now();
    if (exit_code) *exit_code = tool.exit_code();
    return tool.output();
}

bool Compositor::wait_for_window(const std::string& title, std::chrono::milliseconds timeout, Window* found) {
    Window w;
    const bool seen = poll_until(
        [&] { return find_node(run({"swaymsg", "-r", "-t", "get_tree"}), title, w) && w.width > 0; }, timeout);
    if (seen && found) *found = w;
    return seen;
}

bool Compositor::wait_for_window_gone(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_until([&] { return !find_node(run({"swaymsg", "-r", "-t", "get_tree"}), title, w); }, timeout);
}

bool Compositor::wait_for_focus(const std::string& title, std::chrono::milliseconds timeout) {
    Window w;
    return poll_until(
        [&] { return find_node(run({"swaymsg", "-r", "-t", "get_tree"}), title, w) && w.focused; }, timeout);
}

Image Compositor::screenshot() {
    Image image;
    if (options_.kind == CompositorKind::sway) {
        int code = -1;
        const std::string ppm = run({"grim", "-t", "ppm", "-"}, &code);
        if (code != 0 || !parse_ppm(ppm, image)) image = Image{};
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
    if (code != 0 || png.empty() || !load_png(png, image)) image = Image{};
    return image;
}

long wrong_pixels_at(const Image& shot, int x, int y, const std::vector<std::uint32_t>& want, int width, int height,
                     std::string& first) {
    if (x < 0 || y < 0 || x + width > shot.width || y + height > shot.height) return -1;
    long wrong = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const std::uint32_t got = shot.pixels[static_cast<std::size_t>(y + row) * shot.width + x + column];
            const std::uint32_t expected = want[static_cast<std::size_t>(row) * width + column];
            if (got == expected) continue;
            if (wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): 0x%06x, not 0x%06x", column, row, got, expected);
                first = text;
            }
        }
    return wrong;
}

bool find_picture(const Image& shot, const std::vector<std::uint32_t>& want, int width, int height, int& x, int& y) {
    const int probes[][2] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}};
    for (y = 0; y + height <= shot.height; ++y)
        for (x = 0; x + width <= shot.width; ++x) {
            bool all = true;
            for (const auto& p : probes)
                all = all && shot.pixels[static_cast<std::size_t>(y + p[1]) * shot.width + x + p[0]] ==
                                 want[static_cast<std::size_t>(p[1]) * width + p[0]];
            if (all) return true;
        }
    return false;
}
