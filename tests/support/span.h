// What a record says of its timed spans, checked from outside: each run's
// nanoseconds against its milliseconds, the program's processor time
// against the time elapsed, and its server's against what the test itself
// reads from /proc for that server over the whole process.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/process.h"

// Process `pid`'s processor time so far, every thread, as the scheduler
// counts it (/proc/PID/task/TID/schedstat), in nanoseconds; -1 when it
// cannot be read.
long long scheduled_ns(pid_t pid);

// Runs boxbench --runs `runs` --print --json `record_path` in
// `environment`, reading the processor time of `server` (0: there is none)
// before it starts and after it ends, and says what is wrong with the
// record's spans, one line each; empty when nothing is. Six runs keep what
// the process does outside its spans (connecting, opening and closing
// windows) within a percent of the server's whole time, on any machine:
// it grows with the machine's slowness as the spans do.
std::string span_problems(const Environment& environment, pid_t server, int runs, const std::string& record_path);
