// Reading a record's file (see read.h).
#include "read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format.h"
#include "text.h"

namespace {

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// What a path that is not a regular file is, for the line that refuses
// it: a FIFO or a device could hold the reader forever, and a record is
// always a file.
std::string not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory, not a record";
    const char* kind = S_ISFIFO(mode)  ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return std::string("is ") + kind + ", not a file: records are read from files only";
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// The whole file, refused unread past largest_record bytes. Only a
// regular file is opened, and without waiting (O_NONBLOCK): a FIFO put in
// its place between the look and the open is refused all the same.
std::string file_text(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw NotARecord(system_error("cannot be opened"));
    if (!S_ISREG(status.st_mode)) throw NotARecord(not_a_file(status.st_mode));
    const Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    const int fd = file.fd;
    if (fd < 0) throw NotARecord(system_error("cannot be opened"));
    if (fstat(fd, &status) != 0) throw NotARecord(system_error("cannot be read"));
    if (!S_ISREG(status.st_mode)) throw NotARecord(not_a_file(status.st_mode));
    if (status.st_size > largest_record)
        throw NotARecord("is " + std::to_string(status.st_size / (1024 * 1024)) +
                         " MiB, larger than any record (16 MiB at most)");
    // A file may grow while it is read: the reading stops at the bound.
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw NotARecord(system_error("cannot be read"));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<long long>(text.size()) > largest_record)
            throw NotARecord("holds more than 16 MiB, larger than any record");
    }
    return text;
}

// The parser's message without its "[json.exception.parse_error.101] ".
std::string parser_words(const Json::exception& error) {
    const std::string what = error.what();
    const std::size_t end = what.find("] ");
    return what[0] == '[' && end != std::string::npos ? what.substr(end + 2) : what;
}

// A record nests a few levels deep and holds some ten values a run: a
// file of 16 MiB could nest millions deep or hold millions of values, and
// take the parser seconds and hundreds of MiB. It stops well before.
constexpr int deepest = 32;
constexpr std::size_t most_values = 100000;

Json parsed(const std::string& text) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw NotARecord("is empty, not a record");
    std::size_t values = 0;
    const auto bounded = [&values](int depth, Json::parse_event_t event, Json&) {
        if (depth > deepest) throw NotARecord("nests deeper than any record (" + std::to_string(deepest) + " levels)");
        if (event == Json::parse_event_t::value && ++values > most_values)
            throw NotARecord("holds more values than any record (" + std::to_string(most_values) + ")");
        return true;
    };
    try {
        return Json::parse(text, bounded);
    } catch (const Json::exception& error) {
        throw NotARecord("is not JSON (" + printable(parser_words(error), 200) + ")");
    }
}

}  // namespace

Json read_record_file(const std::string& path) { return record_of_text(file_text(path)); }

Json record_of_text(const std::string& text) {
    const Json json = parsed(text);
    if (!json.is_object() || !json.contains("format") || json["format"] != record_format)
        throw NotARecord(std::string("is not a boxbench record (no \"format\": \"") + record_format + "\")");
    const auto version = json.find("format_version");
    if (version == json.end()) throw NotARecord("at /: no \"format_version\"");
    if (!version->is_number())
        throw NotARecord("at /format_version: a number expected, found " + shown(*version));
    if (*version != record_format_version)
        throw NotARecord("is a record of format version " + shown(*version) + ", and this boxbench reads version " +
                         std::to_string(record_format_version));
    return json;
}
