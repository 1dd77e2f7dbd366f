// Processor time from the kernel's accounting (see processor_time.h).
#include "processor_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The start of a small /proc file, NUL-terminated; false where it cannot
// be read.
bool read_small_file(const char* path, char* text, std::size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    return true;
}

// The scheduler's run time of every thread of `pid`, which counts to the
// nanosecond where /proc/PID/stat counts in ticks of 10 ms. The listing
// is read into a buffer on the stack (getdents64), not through opendir,
// whose 32 KB buffer, taken from the heap and freed next to its top just
// before the first tick, left the heap so that libwayland's allocation of
// each frame's request merged back into the top and consolidated the heap
// every frame.
std::int64_t scheduled_ns(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    const int tasks = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return -1;
    std::int64_t total = 0;
    bool any = false;
    alignas(dirent64) char listing[4096];
    ssize_t got;
    while ((got = getdents64(tasks, listing, sizeof listing)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* task = reinterpret_cast<const dirent64*>(listing + at);
            at += task->d_reclen;
            if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
            char file[sizeof path + sizeof task->d_name + 16], text[128];
            std::snprintf(file, sizeof file, "%s/%s/schedstat", path, task->d_name);
            // A thread that ended since the listing has no file. (A thread
            // that ends takes its time out of this sum, where
            // /proc/PID/stat keeps it: servers that start and end threads
            // while drawing are rare.)
            if (!read_small_file(file, text, sizeof text)) continue;
            total += std::strtoll(text, nullptr, 10);
            any = true;
        }
    }
    close(tasks);
    return any ? total : -1;
}

// utime and stime, the 14th and 15th fields of /proc/PID/stat; the second
// field, the command, may hold spaces and parentheses, so the count starts
// after its last ')'.
std::int64_t stat_ns(pid_t pid) {
    char path[64], text[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    if (!read_small_file(path, text, sizeof text)) return -1;
    const char* field = std::strrchr(text, ')');
    if (!field) return -1;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(field + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1;
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0) return -1;
    return static_cast<std::int64_t>((user + system) * (1000000000ull / static_cast<unsigned long long>(hz)));
}

}  // namespace

std::int64_t own_processor_ns() {
    timespec spent;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent) != 0) return -1;
    return static_cast<std::int64_t>(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

std::int64_t process_processor_ns(pid_t pid) {
    if (pid <= 0) return -1;
    const std::int64_t scheduled = scheduled_ns(pid);
    return scheduled >= 0 ? scheduled : stat_ns(pid);
}

pid_t peer_process(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return 0;
    return peer.pid > 0 ? peer.pid : 0;
}
