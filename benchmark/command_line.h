// What the command line may ask of the run. With nothing on it the run is
// the one it always was: one run, the result in a box, exit status 0.
// Options only add, for scripts and harnesses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "results.h"
#include "summary.h"

struct Options {
    // The results on standard output instead of a box, and an exit status
    // that says whether they are measurements.
    bool print = false;
    // Whole runs one after another, each with its own window.
    int runs = 1;
    bool runs_given = false;
    // Where the record goes ("-": standard output); empty for none.
    std::string record_path;
    // The window system named, and what named it: "--window-system" or
    // "BOXBENCH_WINDOW_SYSTEM"; both empty where none was.
    std::string window_system;
    std::string window_system_from;
};

// The options of argv. --help and --version answer on standard output and
// end the process with 0; anything else that is not an option here, or an
// option's value out of bounds, a window system this build does not have,
// ends it with 2, one line naming it and the usage on standard error,
// before anything is run.
Options read_options(int argc, char** argv);

// The candidate for the run (platform/window_systems.h): the window
// system named, or the first that answers where none was. One named that
// cannot start here ends the process with 2 and one line naming it and
// why, before anything is run.
std::size_t choose_window_system(const Options& options);

// The exit status once the runs are over. Without --print or --json, 0
// whatever happened; with either, 3 where any run was marked, 4 where the
// record could not be written, else 0.
int exit_status(const Options& options, const std::vector<RunResult>& runs, bool record_written);

// One run's result line on standard output, and its mark after it where
// there is one.
void print_run(const RunResult& run);

// The last line of --print: "median: avg-FPS =  X FPS; " and the summary.
void print_summary(const Summary& summary);

// The box's text: the result line, for several runs of the median, with
// the summary under it.
std::string box_text(const Options& options, const std::vector<RunResult>& runs, const Summary& summary);
