// Writing a file whole or not at all (see whole_file.h).
#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "platform/shared/windows_error.h"
#endif

namespace {

// Renames `from` over `to`; false, with the system's words in `error`,
// when it could not.
bool replace(const std::string& from, const std::string& to, std::string& error) {
#if defined(_WIN32)
    // Windows' rename does not replace an existing file, and MoveFileEx
    // says why it failed through GetLastError, not errno.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD code = GetLastError();
    char text[300];
    error = describe_windows_error(code, text) ? std::string(text) : "error " + std::to_string(code);
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
#endif
}

}  // namespace

bool write_whole_file(const std::string& path, const std::string& text, std::string& error) {
    if (path == "-") {
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
        if (!written) error = std::strerror(errno);
        return written;
    }
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    if (!written) error = std::strerror(errno);
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && !replace(partial, path, error)) written = false;
    if (!written) std::remove(partial.c_str());
    return written;
}
