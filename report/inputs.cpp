// The files a report reads (see inputs.h). A folder is walked for its
// .json files only: a results folder holds notes and pictures beside the
// records. A file named on the command line is read whatever its name,
// and one that is not a record is said so. A folder that cannot be read
// is said and walked past: the records beside it are still read.
#include "inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Walk {
    std::vector<std::string> files, problems;
    std::set<FileId> folders;  // walked already, under another name perhaps
};

void walk(const std::string& dir, Walk& w) {
    const std::optional<FileId> id = file_id(dir);
    if (id && !w.folders.insert(*id).second) return;
    std::error_code error;
    fs::directory_iterator it(dir, error), end;
    std::vector<std::string> folders;
    for (; !error && it != end; it.increment(error)) {
        std::error_code type_error;
        // A link to a folder is not followed, so that no walk goes round.
        if (it->is_directory(type_error) && !it->is_symlink(type_error))
            folders.push_back(it->path().string());
        else if (it->path().extension() == ".json" && it->is_regular_file(type_error))
            w.files.push_back(it->path().string());
    }
    if (error) w.problems.push_back(dir + ": cannot be read (" + error.message() + ")");
    for (const std::string& folder : folders) walk(folder, w);
}

}  // namespace

Inputs input_files(const std::vector<std::string>& paths) {
    Walk w;
    std::vector<std::string>& files = w.files;
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            // "results" and "results/" name the same folder: its files are
            // named one way.
            std::string dir = path;
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            walk(dir, w);
        } else {
            // Read as a file, which says what is wrong with it if anything.
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // Each file under the first of its names in that order.
    Inputs inputs;
    for (const std::string& file : files) {
        const std::optional<FileId> id = file_id(file);
        if (!id || inputs.ids.insert(*id).second) inputs.files.push_back(file);
    }
    std::sort(w.problems.begin(), w.problems.end());
    inputs.problems = std::move(w.problems);
    return inputs;
}
