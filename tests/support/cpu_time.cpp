// A run's window buffer, read from /proc/PID/maps (see cpu_time.h).
#include "cpu_time.h"

#include <fstream>
#include <sstream>
#include <string>

#include "waits.h"

namespace {

// Whether `pid` maps shared memory of the window buffer's size.
bool window_buffer_mapped(pid_t pid) {
    constexpr unsigned long buffer_bytes = (1000ul * 700 * 4 + 4095) / 4096 * 4096;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/memfd:") == std::string::npos) continue;
        unsigned long start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && end - start == buffer_bytes) return true;
    }
    return false;
}

}  // namespace

bool wait_for_window_buffer_gone(pid_t pid, std::chrono::milliseconds timeout) {
    bool seen = false;
    return poll_until(
        [&] {
            const bool mapped = window_buffer_mapped(pid);
            const bool over = seen && !mapped;
            seen = seen || mapped;
            return over;
        },
        timeout);
}
