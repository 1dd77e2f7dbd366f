// Holding a run still at a known frame, for a test that acts during the
// frames (kills its server, moves its window): the run stops itself just
// before its `write`-th write to its server (tests/support/hold_writes.cpp),
// the test acts, then lets it go on. No fault is raced against the frames,
// so it lands in them on a machine a hundred times faster as on a slow one.
#pragma once

#include <sys/types.h>

#include <chrono>

#include "process.h"

// A write early in the frames: about frame 950 (some 40 writes open the
// window). Every test that holds a run here also passed held at write 50
// (about frame 10) and at write 49,700 (about frame 49,950).
constexpr long early_in_the_frames = 1000;

// `environment` with the preload that holds a program at its `write`-th
// write.
Environment held_at_write(Environment environment, long write);

// Waits until process `pid` has stopped itself there; false when it ended
// or `timeout` passed first.
bool wait_until_held(pid_t pid, std::chrono::milliseconds timeout);

// Lets a held process go on.
void let_go(pid_t pid);
