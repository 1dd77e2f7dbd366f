// boxbench: opens a window, draws 50,001 random boxes on it one per frame,
// and shows the average frame rate. Read top to bottom: this is the run.
// (The command line only adds: command_line.h.)
#include "command_line.h"
#include "frames.h"
#include "platform/platform.h"
#include "result.h"
#include "run_state.h"

std::int32_t start_ticks;
std::int32_t end_ticks;

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);

    start_platform();
    open_window(0, 0, 0, 1000, 700, "Vindarel", WindowStyle::popup_centred);

    start_ticks = read_ticks();
    run_frames();
    end_ticks = read_ticks();

    close_window(0);

    const std::string text = result_text(frame_rate(start_ticks, end_ticks));
    if (options.print) {
        const std::string mark = result_mark();
        print_result(text, mark);
        end_platform(printed_status(mark));
    }
    show_message("Benchgmark-Ergebnis", text.c_str());

    end_platform();
}
