// Holding a run at a known frame (see hold.h).
#include "hold.h"

#include <signal.h>

#include <fstream>
#include <string>

#include "waits.h"

Environment held_at_write(Environment environment, long write) {
    environment.push_back({"LD_PRELOAD", built_binary("libhold_writes.so")});
    environment.push_back({"BOXBENCH_TEST_HOLD_AT_WRITE", std::to_string(write)});
    return environment;
}

namespace {

// The state letter of /proc/PID/stat ('T' stopped); 0 once it has gone.
char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

bool wait_until_held(pid_t pid, std::chrono::milliseconds timeout) {
    char state = 0;
    poll_until([&] { return (state = state_of(pid)) == 'T' || state == 0 || state == 'Z'; }, timeout);
    return state == 'T';
}

void let_go(pid_t pid) { kill(pid, SIGCONT); }
