// The files a report reads (see inputs.h). A folder is walked for its
// .json files only: a results folder holds notes and pictures beside the
// records. A file named on the command line is read whatever its name,
// and one that is not a record is said so.
#include "inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void walk(const std::string& dir, Inputs& inputs) {
    std::error_code error;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        if (it->path().extension() == ".json" && it->is_regular_file(type_error))
            inputs.files.push_back(it->path().string());
    }
    if (error) inputs.problems.push_back(dir + ": cannot be read (" + error.message() + ")");
}

}  // namespace

Inputs input_files(const std::vector<std::string>& paths) {
    Inputs inputs;
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            // "results" and "results/" name the same folder: its files are
            // named one way.
            std::string dir = path;
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            walk(dir, inputs);
        } else {
            // Read as a file, which says what is wrong with it if anything.
            inputs.files.push_back(path);
        }
    }
    std::sort(inputs.files.begin(), inputs.files.end());
    inputs.files.erase(std::unique(inputs.files.begin(), inputs.files.end()), inputs.files.end());
    std::sort(inputs.problems.begin(), inputs.problems.end());
    return inputs;
}
