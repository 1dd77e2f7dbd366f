// When a fault is injected "during the frames": once the program has used
// some processor time, read from /proc, so that the test needs to ask the
// program's server nothing while it is being timed.
#pragma once

#include <sys/types.h>

#include <chrono>

// Processor time boxbench has used once its frames are running: starting
// and opening the window take a few milliseconds of it, the 50,001 frames
// some hundreds on X11 and some seconds on Wayland, where the client fills
// its buffers itself.
constexpr long x11_frames_running_cpu_ms = 60;
constexpr long wayland_frames_running_cpu_ms = 100;

// Processor time (user and system) that process `pid` has used, in
// milliseconds; -1 once it has gone.
long cpu_time_ms(pid_t pid);

// Waits until process `pid` has used `ms` milliseconds of processor time;
// false when it ended or `timeout` passed first.
bool wait_for_cpu_time(pid_t pid, long ms, std::chrono::milliseconds timeout);

// Waits until the frames of a Wayland run are over, read from /proc as
// above: its window's 1000 x 700 shared buffer has been mapped and is gone
// again (the window closed). False when `timeout` passed first.
bool wait_for_window_buffer_gone(pid_t pid, std::chrono::milliseconds timeout);
