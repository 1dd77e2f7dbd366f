// Processor time from /proc/PID/stat (see cpu_time.h).
#include "cpu_time.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "waits.h"

long cpu_time_ms(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return -1;
    // The command name, field 2, may hold spaces: count from its ')'. The
    // state (field 3) follows; utime and stime are fields 14 and 15.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") return -1;
    std::string skip;
    for (int field = 4; field < 14; ++field) fields >> skip;
    long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

bool wait_for_cpu_time(pid_t pid, long ms, std::chrono::milliseconds timeout) {
    bool gone = false;
    const bool reached = poll_until(
        [&] {
            const long used = cpu_time_ms(pid);
            gone = used < 0;
            return gone || used >= ms;
        },
        timeout);
    return reached && !gone;
}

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
