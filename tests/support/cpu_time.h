// When a fault is injected "during the frames": once the program has used
// some processor time, read from /proc, so that the test needs to ask the
// program's server nothing while it is being timed.
#pragma once

#include <sys/types.h>

#include <chrono>

// Processor time (user and system) that process `pid` has used, in
// milliseconds; -1 once it has gone.
long cpu_time_ms(pid_t pid);

// Waits until process `pid` has used `ms` milliseconds of processor time;
// false when it ended or `timeout` passed first.
bool wait_for_cpu_time(pid_t pid, long ms, std::chrono::milliseconds timeout);
