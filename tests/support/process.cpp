// Child processes of the tests (see process.h).
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "files.h"
#include "waits.h"

Environment on_display(const std::string& display) { return {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}}; }

pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, int out_fd, int err_fd,
            int keep_fd, long max_file_bytes) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    for (const auto& [name, value] : environment) {
        if (!value.empty())
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(out_fd >= 0 ? out_fd : null_fd, 1);
    dup2(err_fd >= 0 ? err_fd : null_fd, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) close(fd);
    if (max_file_bytes >= 0) {
        // Ignored, SIGXFSZ no longer ends the program: its write fails and
        // the program says so, as it would on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(max_file_bytes), static_cast<rlim_t>(max_file_bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void stop_process(pid_t& pid, int first_signal) {
    if (pid <= 0) return;
    for (int sig : {first_signal, SIGKILL}) {
        kill(-pid, sig);
        kill(pid, sig);
        int status;
        if (poll_until([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(3))) break;
    }
    // What the process started may outlive it: dbus-run-session ends at
    // once on the signal while its kwin_x11 is still shutting down; kwin
    // then loses its server, takes that for a crash and restarts itself a
    // second later on the same display name, where the next test's server
    // may already stand (Xvfb -displayfd hands out the lowest free number),
    // and replaces that test's window manager.
    kill(-pid, SIGKILL);
    pid = -1;
}

std::string built_binary(const char* name) { return std::string(BOXBENCH_BINARY_DIR) + "/" + name; }

Process::Process(const std::vector<std::string>& argv, const std::string& display)
    : Process(argv, on_display(display)) {}

Process::Process(const std::vector<std::string>& argv, const Environment& environment, long max_file_bytes)
    : out_path_(temp_file("out")), err_path_(temp_file("err")) {
    const int out = open(out_path_.c_str(), O_WRONLY | O_TRUNC);
    const int err = open(err_path_.c_str(), O_WRONLY | O_TRUNC);
    pid_ = spawn(argv, environment, out, err, -1, max_file_bytes);
    close(out);
    close(err);
}

Process::~Process() {
    if (pid_ > 0 && running()) kill_now();
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
}

bool Process::running() {
    if (pid_ <= 0) return false;
    int status;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) {
        if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    }
    pid_ = -pid_;  // reaped; keep it for nothing but the record
    return false;
}

bool Process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (output().find(text) != std::string::npos) return true;
        if (!running()) return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Process::kill_now() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    wait(std::chrono::seconds(10));
}

std::string Process::output() const { return read_file(out_path_); }
std::string Process::errors() const { return read_file(err_path_); }
