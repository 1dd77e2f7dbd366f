// The command line (see command_line.h).
#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const usage =
    "usage: boxbench [--print] [--help] [--version]\n"
    "Draws 50,001 random boxes on a 1000 x 700 window, one per frame, and gives\n"
    "the average frame rate: in a box, with exit status 0, when no option is given.\n"
    "  --print    no box: the result line on standard output, followed by a\n"
    "             line saying why where the rate is not a measurement; exit\n"
    "             status 0, or 3 for a rate that is not a measurement\n"
    "  --help     this text\n"
    "  --version  the program's version, the commit it was built from, and\n"
    "             the workload it measures\n";

// Raise it only when what is measured changes.
constexpr int workload_version = 1;

}  // namespace

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--print") == 0) {
            options.print = true;
        } else if (std::strcmp(option, "--help") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (std::strcmp(option, "--version") == 0) {
            std::printf("boxbench %s (commit %s)\n", BOXBENCH_VERSION, BOXBENCH_COMMIT);
            std::printf("workload %d: 50,001 boxes (50,000 counted), RANROT-W seed 250, 1000 x 700\n",
                        workload_version);
            std::exit(0);
        } else {
            std::fprintf(stderr, "boxbench: unknown option \"%s\"\n%s", option, usage);
            std::exit(2);
        }
    }
    return options;
}

void print_result(const std::string& text, const std::string& mark) {
    std::printf("%s\n", text.c_str());
    if (!mark.empty()) std::printf("%s\n", mark.c_str());
    std::fflush(stdout);
}
