// The tests' own sessions end with everything their commands started.
// kwin_x11 and xfwm4 are started through dbus-run-session, which ends at
// once on a signal and leaves its command running: a kwin_x11 that outlives
// its server restarts itself a second later on the same display name, where
// the next test's Xvfb may stand, and replaces that test's window manager.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/waits.h"

namespace {

using namespace std::chrono_literals;

// The processes of `group` that still run (not those only waiting to be
// reaped), as "name (pid)", space-separated.
std::string running_in_group(pid_t group) {
    std::string found;
    DIR* proc = opendir("/proc");
    if (!proc) return "(no /proc)";
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_file("/proc/" + pid + "/stat");
        // pid (comm) state ppid pgrp ...; comm may hold spaces and brackets.
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        char state = 0;
        long parent = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
        if (pgrp != group || state == 'Z' || state == 'X') continue;
        found += (found.empty() ? "" : " ") + stat.substr(open + 1, close - open - 1) + " (" + pid + ")";
    }
    closedir(proc);
    return found;
}

TEST(SessionEnd, NothingALauncherStartedOutlivesIt) {
    // A command that, like kwin_x11 shutting down, outlasts the signal.
    pid_t launcher = spawn({"dbus-run-session", "--", "sh", "-c", "trap '' TERM; exec sleep 600"}, Environment{}, -1, -1);
    const pid_t group = launcher;
    ASSERT_TRUE(poll_until([&] { return running_in_group(group).find("sleep") != std::string::npos; }, 20s))
        << "the command never started: " << running_in_group(group);
    stop_process(launcher, SIGTERM);
    EXPECT_TRUE(poll_until([&] { return running_in_group(group).empty(); }, 5s))
        << "still running once the launcher was stopped: " << running_in_group(group);
    kill(-group, SIGKILL);
}

}  // namespace
