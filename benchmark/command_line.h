// What the command line may ask of the run. With nothing on it the run is
// the one it always was: one run, the result in a box, exit status 0.
// Options only add, for scripts and harnesses.
#pragma once

#include <string>
#include <vector>

#include "results.h"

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
    // Each run watched: its clock read every 64 frames (--trace), each
    // frame's presentation asked of the compositor (--presentation).
    bool trace = false;
    bool presentation = false;
};

// The options of argv, read by the rules of command/options.h. --help and
// --version answer on standard output and end the process with 0;
// anything else that is not an option here, or an option's value out of
// bounds, a window system this build does not have, ends it with 2, one
// line naming it and the usage on standard error, before anything is run.
Options read_options(int argc, char** argv);

// The exit status once the runs are over. Without --print or --json, 0
// whatever happened; with either, 3 where any run was marked, 4 where the
// record could not be written, else 0.
int exit_status(const Options& options, const std::vector<RunResult>& runs, bool record_written);
