// boxbench: opens a window, draws 50,001 random boxes on it one per frame,
// and shows the average frame rate. Read top to bottom: this is the run.
#include "frames.h"
#include "platform/platform.h"
#include "result.h"
#include "run_state.h"

std::int32_t start_ticks;
std::int32_t end_ticks;

int main() {
    start_platform();
    open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);

    start_ticks = read_ticks();
    run_frames();
    end_ticks = read_ticks();

    close_window(0);

    const std::string text = result_text(frame_rate(start_ticks, end_ticks));
    show_message("Benchgmark-Ergebnis", text.c_str());

    end_platform();
}
