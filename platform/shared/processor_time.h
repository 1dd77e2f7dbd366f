// Processor time from the kernel's accounting, for the Linux backends'
// read_processor_times: this process's own, and that of the process at the
// other end of a local socket (the X server, Xwayland, the compositor),
// found from the socket's peer credentials. Read outside the frames only.
#pragma once

#include <sys/types.h>

#include <cstdint>

// This process's processor time so far, every thread, in nanoseconds.
std::int64_t own_processor_ns();

// The same of process `pid`: the sum over its threads of the time the
// scheduler ran them (/proc/PID/task/TID/schedstat, nanoseconds), or where
// that is not there, its user and system time (/proc/PID/stat, in clock
// ticks); -1 where neither can be read.
std::int64_t process_processor_ns(pid_t pid);

// The process at the other end of the local socket `fd` (SO_PEERCRED), or
// 0 where there is none to know: not a local socket, a peer in another pid
// namespace.
pid_t peer_process(int fd);
