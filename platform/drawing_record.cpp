// The record of where drawing stopped (see drawing_record.h).
#include "platform/drawing_record.h"

#include <cstdio>

std::int32_t frames_begun = 0;

namespace {

bool timing_over = false;
bool stopped = false;
std::int32_t stopped_at = 0;
char stopped_reason[256];

}  // namespace

void record_drawing_stopped(const char* reason) {
    if (timing_over || stopped) return;
    stopped = true;
    // Stopped before the first frame, the run cannot draw that one either.
    stopped_at = frames_begun > 0 ? frames_begun : 1;
    std::snprintf(stopped_reason, sizeof stopped_reason, "%s", reason);
}

void note_tick_reading() {
    if (frames_begun > 0) timing_over = true;
}

std::string drawing_stopped_line() {
    if (!stopped) return std::string();
    return "boxbench: drawing stopped at frame " + std::to_string(stopped_at) + " of " +
           std::to_string(frames_per_run) + ": " + stopped_reason + "; the rate above is not a measurement";
}

std::string with_drawing_stopped_line(const char* text) {
    const std::string line = drawing_stopped_line();
    return line.empty() ? std::string(text) : std::string(text) + "\n" + line;
}
