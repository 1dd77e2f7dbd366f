// The files a report reads: each file named, and every .json file under
// each folder named, however deep, in one sorted order whatever the order
// of the command line, so that the same inputs give the same page. A file
// is read once however many spellings name it (device and inode).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "record/file_id.h"

struct Inputs {
    std::vector<std::string> files;  // sorted, each file once
    std::set<FileId> ids;            // of those that are there
    // What could not be listed, each folder once: "DIR: cannot be read (why)".
    std::vector<std::string> problems;
};

Inputs input_files(const std::vector<std::string>& paths);
