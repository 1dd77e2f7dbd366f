// boxbench: opens a window, draws the workload's random boxes on it one per
// frame (workload/workload.h), and shows the average frame rate. Read top to bottom: this is the run.
// (The command line only adds: command_line.h; without options it is one
// run and its box. `boxbench compare` and `boxbench report` run nothing:
// compare/compare.h, report/report.h.)
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "frames.h"
#include "platform/platform.h"
#include "record.h"
#include "record/text.h"
#include "record/whole_file.h"
#include "result.h"
#include "run_state.h"
#include "summary.h"
#include "workload/workload.h"
#if defined(BOXBENCH_COMPARE)
#include "compare/compare.h"
#endif
#if defined(BOXBENCH_REPORT)
#include "report/report.h"
#endif

std::int32_t start_ticks;
std::int32_t end_ticks;

int main(int argc, char** argv) {
#if defined(BOXBENCH_COMPARE)
    if (argc > 1 && std::string_view(argv[1]) == "compare") return compare_records(argc - 2, argv + 2);
#endif
#if defined(BOXBENCH_REPORT)
    if (argc > 1 && std::string_view(argv[1]) == "report") return report_records(argc - 2, argv + 2);
#endif
    const Options options = read_options(argc, argv);
    std::vector<RunResult> runs;
    runs.reserve(options.runs);

    start_window_system(options);
    // Where the machine stands, for the record alone, before any run.
    if (!options.record_path.empty()) measure_ceiling();
    for (int run = 0; run < options.runs; ++run) {
        begin_run();
        open_window(0, 0, 0, workload::width, workload::height, "Vindarel", WindowStyle::popup_centred);

        start_ticks = read_ticks();
        run_frames();
        end_ticks = read_ticks();

        close_window(0);
        runs.push_back(finish_run(start_ticks, end_ticks));
        if (options.print) print_run(runs.back());
    }
    const Summary summary = summarize(rates_of(runs));

    // The record is written once the runs are over, whole or not at all;
    // the result is given either way.
    bool recorded = true;
    if (!options.record_path.empty()) {
        std::string error;
        recorded = write_whole_file(options.record_path, record_text(runs, summary), error);
        if (!recorded)
            report_error(("boxbench: the record could not be written to \"" + printable(options.record_path, 200) +
                          "\": " + error).c_str());
    }

    if (options.print) {
        print_summary(summary);
        end_platform(exit_status(options, runs, recorded));
    }
    show_message("Benchgmark-Ergebnis", box_text(options, runs, summary).c_str());

    end_platform(exit_status(options, runs, recorded));
}
