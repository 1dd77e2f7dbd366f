// boxbench: opens a window, draws the workload's random boxes on it one per
// frame (workload/workload.h), and shows the average frame rate. The run
// reads top to bottom in run.h; here the window system is chosen for it.
// (The command line only adds: command_line.h; without options it is one
// run and its box. `boxbench compare` and `boxbench report` run nothing:
// compare/compare.h, report/report.h.)
#include <string_view>

#include "command_line.h"
#include "platform/window_systems.h"
#include "run.h"
#if defined(BOXBENCH_COMPARE)
#include "compare/compare.h"
#endif
#if defined(BOXBENCH_REPORT)
#include "report/report.h"
#endif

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
