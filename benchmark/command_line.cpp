// The command line (see command_line.h).
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "record/text.h"
#include "result.h"
#include "version.h"
#include "workload/workload.h"

const char* const program_version = BOXBENCH_VERSION;
const char* const program_commit = BOXBENCH_COMMIT;

namespace {

// 50001 as "50,001".
std::string with_thousands(long number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// What is measured, in a few words: "50,001 boxes (50,000 counted), RANROT-W
// seed 250, 1000 x 700".
std::string workload_words() {
    return with_thousands(workload::boxes) + " boxes (" + with_thousands(workload::counted_frames) + " counted), " +
           workload::generator + " seed " + std::to_string(workload::seed) + ", " + std::to_string(workload::width) +
           " x " + std::to_string(workload::height);
}

// The usage, with this build's window systems named in it.
std::string usage() {
    return "usage: boxbench [--print] [--runs N] [--json FILE] [--window-system NAME] [--help] [--version]\n"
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
    "               they are over (\"-\": standard output)\n"
    "  --window-system NAME\n"
    "               run on this window system alone, or end with status 2\n"
    "               where it cannot start: " + window_system_names() + "\n"
    "               (the environment's BOXBENCH_WINDOW_SYSTEM, where the\n"
    "               option is not given; else the first that answers)\n"
    "  --help       this text\n"
    "  --version    the program's version, the commit it was built from, and\n"
    "               the workload it measures\n"
    "With --print or --json the exit status is 0 when every run was complete,\n"
    "3 when any was not (its rate is not a measurement), 4 when the record\n"
    "could not be written; 2 is a usage error, and nothing ran.\n";
}

// What the user gave, as a refusal quotes it: without the control
// characters that would forge a line or steer the terminal, and short.
std::string given_text(const std::string& given) {
    std::string text = printable(given);
    text.insert(text.begin(), '"');
    text += '"';
    return text;
}

[[noreturn]] void refuse(const std::string& line) {
    std::fprintf(stderr, "boxbench: %s\n%s", line.c_str(), usage().c_str());
    std::exit(2);
}

// The value of `--name VALUE` or `--name=VALUE` at argv[i], or nullptr
// when argv[i] is not that option; moves i past a separate value.
const char* value_of(const char* name, int argc, char** argv, int& i) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return nullptr;
    if (argv[i][length] == '=') return argv[i] + length + 1;
    if (argv[i][length] != '\0') return nullptr;
    if (i + 1 >= argc) refuse(std::string(name) + " needs a value");
    return argv[++i];
}

int runs_of(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long runs = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || runs < 1 || runs > 100)
        refuse("--runs takes a whole number from 1 to 100, not " + given_text(text));
    return static_cast<int>(runs);
}

}  // namespace

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--print") == 0) {
            options.print = true;
        } else if (const char* runs = value_of("--runs", argc, argv, i)) {
            options.runs = runs_of(runs);
            options.runs_given = true;
        } else if (const char* path = value_of("--json", argc, argv, i)) {
            if (*path == '\0') refuse("--json needs a file name, or - for standard output");
            options.record_path = path;
        } else if (const char* name = value_of("--window-system", argc, argv, i)) {
            options.window_system = name;
            options.window_system_from = "--window-system";
        } else if (std::strcmp(option, "--help") == 0) {
            std::fputs(usage().c_str(), stdout);
            std::exit(0);
        } else if (std::strcmp(option, "--version") == 0) {
            std::printf("boxbench %s (commit %s)\n", program_version, program_commit);
            std::printf("workload %d: %s\n", workload::version, workload_words().c_str());
            std::exit(0);
        } else {
            refuse("unknown option " + given_text(option));
        }
    }
    // For a harness that cannot pass options; empty names none.
    const char* from_environment = std::getenv("BOXBENCH_WINDOW_SYSTEM");
    if (options.window_system_from.empty() && from_environment && *from_environment) {
        options.window_system = from_environment;
        options.window_system_from = "BOXBENCH_WINDOW_SYSTEM";
    }
    if (!options.window_system_from.empty() && !is_window_system(options.window_system))
        refuse(options.window_system_from + " names no window system of this build: " +
               given_text(options.window_system) + "; it takes " + window_system_names());
    // One stream cannot hold both for a script to read.
    if (options.print && options.record_path == "-")
        refuse("--print and --json - would both write to standard output: give --json a file");
    // The memory backend has no box: its result goes there too.
    if (options.window_system == "memory" && options.record_path == "-")
        refuse("--json - and the memory window system's result would both write to standard output: give --json a file");
    return options;
}

void start_window_system(const Options& options) {
    std::string why;
    if (!choose_window_system(options.window_system, why)) {
        const char* between = options.window_system_from == "--window-system" ? " " : "=";
        std::fprintf(stderr, "boxbench: %s%s%s: %s\n", options.window_system_from.c_str(), between,
                     options.window_system.c_str(), printable(why, 300).c_str());
        std::exit(2);
    }
    start_platform();
}

int exit_status(const Options& options, const std::vector<RunResult>& runs, bool record_written) {
    if (!options.print && options.record_path.empty()) return 0;
    if (!record_written) return 4;
    for (const RunResult& run : runs)
        if (!run.outcome.complete) return 3;
    return 0;
}

void print_run(const RunResult& run) {
    std::printf("%s\n", run.text.c_str());
    if (!run.mark.empty()) std::printf("%s\n", run.mark.c_str());
    std::fflush(stdout);
}

void print_summary(const Summary& summary) {
    std::printf("median: %s; %s\n", result_text(summary.median).c_str(), summary_line(summary).c_str());
    std::fflush(stdout);
}

std::string box_text(const Options& options, const std::vector<RunResult>& runs, const Summary& summary) {
    if (!options.runs_given) return runs.back().text;
    return result_text(summary.median) + "\n" + summary_line(summary);
}
