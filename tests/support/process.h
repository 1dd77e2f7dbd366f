// The programs a test starts: boxbench and the probes built beside it, the
// tools a person's keyboard and clipboard stand in for, servers and window
// managers. Each runs in a process group of its own, so that it and its
// children can be ended together. Used by the X11, Wayland and Windows
// tests alike; start at Process.
#pragma once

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
    // With `max_file_bytes` of 0 or more, no file it writes may grow past
    // that many bytes (RLIMIT_FSIZE), and a write past it fails (EFBIG):
    // a disk that fills up in the middle of a file.
    Process(const std::vector<std::string>& argv, const Environment& environment, long max_file_bytes = -1);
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

// The environment of a client of X display `display` (none when empty)
// and of no Wayland compositor.
Environment on_display(const std::string& display);

// Starts `argv` in a process group of its own with the environment changed
// as given; standard output and error go to the descriptors given (-1:
// /dev/null), and only `keep_fd` stays open besides them. For processes a
// test keeps running beside it (servers, window managers). `max_file_bytes`
// as for Process.
pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, int out_fd, int err_fd,
            int keep_fd = -1, long max_file_bytes = -1);

// Sends `first_signal` to the process and its group, then SIGKILL where it
// outlives 3 s, waiting at most 3 s more; `pid` is -1 afterwards.
void stop_process(pid_t& pid, int first_signal);

// Path of a binary built alongside the tests (set by CMake).
std::string built_binary(const char* name);
