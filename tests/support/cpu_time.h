// When a Wayland run's frames are over, read from /proc, so that the test
// needs to ask the program's compositor nothing while it is being timed.
// (A test that acts during the frames holds the run still: hold.h.)
#pragma once

#include <sys/types.h>

#include <chrono>

// Waits until the frames of a Wayland run are over: its window's 1000 x 700
// shared buffer has been mapped and is gone again (the window closed).
// False when `timeout` passed first.
bool wait_for_window_buffer_gone(pid_t pid, std::chrono::milliseconds timeout);
