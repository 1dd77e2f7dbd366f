// The run's frames without the report: opens window 0 as the run does, runs
// the 50,001 frames, takes the closing tick reading, says "drawn" on
// standard output and keeps the window on screen until it is killed, so a
// test can read back what the frames left on the server.
#include <unistd.h>

#include <cstdio>

#include "benchmark/frames.h"
#include "platform/platform.h"

int main() {
    start_platform();
    open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);
    read_ticks();
    run_frames();
    read_ticks();
    std::puts("drawn");
    std::fflush(stdout);
    for (;;) pause();
}
