// The whole-path harnesses' files (see files.h).
#include "files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fuzz {

namespace {

void quiet() {
    const int null = open("/dev/null", O_WRONLY);
    // Replacing descriptor 1 itself silences every writer to standard output, whichever stream it
    // uses.
    dup2(null, 1);
    close(null);
}

void write_bytes(const std::string& path, const char* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(bytes, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

// Plain bytes, so that the removal at exit finds them still there.
char made[] = "/tmp/boxbench-fuzz-XXXXXX";

void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

// The static's initializer runs on the first call only; mkdtemp fills in the name in place, so
// remove_folder sees the final path.
const std::string& folder() {
    static const std::string name = [] {
        quiet();
        if (!mkdtemp(made)) std::abort();
        std::atexit(remove_folder);
        return std::string(made);
    }();
    return name;
}

std::vector<std::string> record_files(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    // Files of the previous input go first, or a shorter input would leave stale records for a
    // folder walk to find.
    for (int i = 0; i < 4; ++i) unlink((folder() + "/record-" + std::to_string(i) + ".json").c_str());
    std::vector<std::string> files;
    std::size_t start = 0;
    // Running to size inclusive lets the end close the last record: "a\0b" gives two files, empty
    // input one empty file; bytes past a fourth NUL are dropped.
    for (std::size_t i = 0; i <= size && files.size() < 4; ++i) {
        if (i < size && bytes[i] != '\0') continue;
        files.push_back(folder() + "/record-" + std::to_string(files.size()) + ".json");
        write_bytes(files.back(), bytes + start, i - start);
        start = i + 1;
    }
    return files;
}

// The pointers lead into the strings of arguments, which must outlive the result unchanged; the
// final null is not part of argc.
std::vector<char*> argv_of(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace fuzz
