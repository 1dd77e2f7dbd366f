// What the command line may ask of the run. With nothing on it the run is
// the one it always was: the result in a box, exit status 0. Options only
// add, for scripts and harnesses.
#pragma once

#include <string>

struct Options {
    // The result on standard output instead of a box, and an exit status
    // that says whether it is a measurement.
    bool print = false;
};

// The options of argv. --help and --version answer on standard output and
// end the process with 0; anything else that is not an option here ends it
// with 2, one line naming it and the usage on standard error, before
// anything is run.
Options read_options(int argc, char** argv);

// The exit status of a --print run: 3 where `mark` says the rate is not a
// measurement, else 0.
constexpr int printed_status(const std::string& mark) { return mark.empty() ? 0 : 3; }

// The result line, and the mark after it where there is one, on standard
// output.
void print_result(const std::string& text, const std::string& mark);
