// boxbench: opens a window, draws the workload's random boxes on it one per
// frame (workload/workload.h), and shows the average frame rate. The run
// reads top to bottom in run.h; here the window system is chosen for it.
// (The command line only adds: command_line.h; without options it is one
// run and its box. `boxbench compare` and `boxbench report` run nothing:
// compare/compare.h, report/report.h.)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "command_line.h"
#include "platform/window_systems.h"
#include "record/text.h"
#include "run.h"
#if defined(BOXBENCH_COMPARE)
#include "compare/compare.h"
#endif
#if defined(BOXBENCH_REPORT)
#include "report/report.h"
#endif

namespace {

// The candidate for the run: the window system named, or the first that
// answers where none was. One named that cannot start here ends the
// process with 2 and one line naming it and why, before anything is run.
std::size_t choose_window_system(const Options& options) {
    std::string why;
    const std::size_t chosen = pick_window_system(options.window_system, why);
    if (chosen == candidate_count) {
        const char* between = options.window_system_from == "--window-system" ? " " : "=";
        std::fprintf(stderr, "boxbench: %s%s%s: %s\n", options.window_system_from.c_str(), between,
                     options.window_system.c_str(), printable(why, 300).c_str());
        std::exit(2);
    }
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(BOXBENCH_COMPARE)
    if (argc > 1 && std::string_view(argv[1]) == "compare") return compare_records(argc - 2, argv + 2);
#endif
#if defined(BOXBENCH_REPORT)
    if (argc > 1 && std::string_view(argv[1]) == "report") return report_records(argc - 2, argv + 2);
#endif
    const Options options = read_options(argc, argv);
    on_window_system(choose_window_system(options), [&]<const WindowSystem& ws>() { run<ws>(options); });
}
