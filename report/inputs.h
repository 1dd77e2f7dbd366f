// The files a report reads: each file named, and every .json file under
// each folder named, however deep, in one sorted order whatever the order
// of the command line, so that the same inputs give the same page.
#pragma once

#include <string>
#include <vector>

struct Inputs {
    std::vector<std::string> files;  // sorted, each once
    // What could not be listed: "DIR: cannot be read (why)".
    std::vector<std::string> problems;
};

Inputs input_files(const std::vector<std::string>& paths);
