// The command line (see command_line.h).
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "command/options.h"
#include "platform/shared/format.h"
#include "platform/window_systems.h"
#include "version.h"
#include "workload/workload.h"

namespace {

// What is measured, in a few words: "50,001 boxes (50,000 counted), RANROT-W
// seed 250, 1000 x 700".
std::string workload_words() {
    return with_thousands(workload::boxes) + " boxes (" + with_thousands(workload::counted_frames) + " counted), " +
           workload::generator + " seed " + std::to_string(workload::seed) + ", " + std::to_string(workload::width) +
           " x " + std::to_string(workload::height);
}

// The usage, with this build's window systems named in it.
std::string usage() {
    return "usage: boxbench [--print] [--runs N] [--json FILE] [--window-system NAME] [--trace] [--presentation]\n"
    "                [--help] [--version]\n"
#if defined(BOXBENCH_COMPARE)
    "       boxbench compare [--html PAGE] [--markdown FILE] [--csv FILE] [--fail-below RATIO] RECORD...\n"
    "                    records of --json side by side (boxbench compare --help)\n"
#endif
#if defined(BOXBENCH_REPORT)
    "       boxbench report PATH... --html PAGE [--csv FILE] [--markdown FILE] [--strict]\n"
    "                    one page of records and folders of them (boxbench report --help)\n"
#endif
    "Draws " + with_thousands(workload::boxes) + " random boxes on a " + std::to_string(workload::width) + " x " +
           std::to_string(workload::height) + " window, one per frame, and gives\n"
    "the average frame rate: in a box, with exit status 0, when no option is given.\n"
    "  --print      no box: each run's result line on standard output, followed\n"
    "               by a line saying why where the rate is not a measurement,\n"
    "               and at the end the median line \"median: avg-FPS =  ...\"\n"
    "  --runs N     N whole runs (1 to 100), each with its own window; the box\n"
    "               gives the median and the spread\n"
    "  --json FILE  the record of the runs and their conditions, written once\n"
    "               they are over (\"-\": standard output): each run's span in\n"
    "               nanoseconds, and the processor time boxbench and its server\n"
    "               spent over it\n"
    "  --window-system NAME\n"
    "               run on this window system alone, or end with status 2\n"
    "               where it cannot start: " + window_system_names() + "\n"
    "               (the environment's BOXBENCH_WINDOW_SYSTEM, where the\n"
    "               option is not given; else the first that answers)\n"
    "  --trace      the clock read every 64 frames: the record (--json) gets\n"
    "               each run's progress over time, its longest gap and the\n"
    "               spread of its 64-frame intervals\n"
    "  --presentation\n"
    "               Wayland: each frame's commit asks the compositor how it\n"
    "               was shown; the record gets how many were presented and\n"
    "               discarded, the refresh counts and the compositor's flags\n"
    "  --help       this text\n"
    "  --version    the program's version, the commit it was built from, and\n"
    "               the workload it measures\n"
    "With --print or --json the exit status is 0 when every run was complete,\n"
    "3 when any was not (its rate is not a measurement), 4 when the record\n"
    "could not be written; 2 is a usage error, and nothing ran.\n";
}

const std::vector<Option> options_of_the_run = {
    {"--print"}, {"--runs", "a value"}, {"--json", "a file name, or - for standard output", true},
    {"--window-system", "a value"}, {"--trace"}, {"--presentation"}, {"--help"}, {"--version"}};

int runs_of(const CommandLine& line, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long runs = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || runs < 1 || runs > 100)
        line.refuse("--runs takes a whole number from 1 to 100, not " + ::quoted(text));
    return static_cast<int>(runs);
}

}  // namespace

Options read_options(int argc, char** argv) {
    const CommandLine line("boxbench", usage());
    Options options;
    line.read(argc - 1, argv + 1, options_of_the_run, [&](const std::string& name, const std::string& value) {
        if (name == "--print") {
            options.print = true;
        } else if (name == "--runs") {
            options.runs = runs_of(line, value);
            options.runs_given = true;
        } else if (name == "--json") {
            options.record_path = value;
        } else if (name == "--window-system") {
            options.window_system = value;
            options.window_system_from = "--window-system";
        } else if (name == "--trace") {
            options.trace = true;
        } else if (name == "--presentation") {
            options.presentation = true;
        } else if (name == "--help") {
            std::fputs(usage().c_str(), stdout);
            std::exit(0);
        } else if (name == "--version") {
            std::printf("boxbench %s (commit %s)\n", program_version, program_commit);
            std::printf("workload %d: %s\n", workload::version, workload_words().c_str());
            std::exit(0);
        }
    });
    // For a harness that cannot pass options; empty names none.
    const char* from_environment = std::getenv("BOXBENCH_WINDOW_SYSTEM");
    if (options.window_system_from.empty() && from_environment && *from_environment) {
        options.window_system = from_environment;
        options.window_system_from = "BOXBENCH_WINDOW_SYSTEM";
    }
    const WindowSystem* named = window_system_named(options.window_system);
    if (!options.window_system_from.empty() && !named)
        line.refuse(options.window_system_from + " names no window system of this build: " +
                    ::quoted(options.window_system) + "; it takes " + window_system_names());
    // One stream cannot hold both for a script to read.
    if (options.print && options.record_path == "-")
        line.refuse("--print and --json - would both write to standard output: give --json a file");
    // Without a box of its own the result goes there too.
    if (named && !named->has_box.value && options.record_path == "-")
        line.refuse(std::string("--json - and the ") + named->build.text +
                    " window system's result would both write to standard output: give --json a file");
    return options;
}

int exit_status(const Options& options, const std::vector<RunResult>& runs, bool record_written) {
    if (!options.print && options.record_path.empty()) return 0;
    if (!record_written) return 4;
    for (const RunResult& run : runs)
        if (!run.outcome.complete) return 3;
    return 0;
}
