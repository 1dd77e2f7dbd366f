// Reading a record's file (see read.h).
#include "read.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "format.h"
#include "text.h"

namespace {

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The whole file, refused unread past largest_record bytes.
std::string file_text(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw NotARecord(system_error("cannot be opened"));
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0) throw NotARecord(system_error("cannot be read"));
    if (S_ISDIR(status.st_mode)) throw NotARecord("is a directory, not a record");
    if (S_ISREG(status.st_mode) && status.st_size > largest_record)
        throw NotARecord("is " + std::to_string(status.st_size / (1024 * 1024)) +
                         " MiB, larger than any record (16 MiB at most)");
    // A pipe or a device has no size to check: its reading stops at the bound.
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, n);
        if (static_cast<long long>(text.size()) > largest_record)
            throw NotARecord("holds more than 16 MiB, larger than any record");
    }
    if (std::ferror(file.get())) throw NotARecord(system_error("cannot be read"));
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

Json read_record_file(const std::string& path) {
    const Json json = parsed(file_text(path));
    if (!json.is_object() || !json.contains("format") || json["format"] != record_format)
        throw NotARecord(std::string("is not a boxbench record (no \"format\": \"") + record_format + "\")");
    const auto version = json.find("format_version");
    if (version == json.end()) throw NotARecord("at /: no \"format_version\"");
    if (!version->is_number() || *version != record_format_version)
        throw NotARecord("is a record of format version " + shown(*version) + ", and this boxbench reads version " +
                         std::to_string(record_format_version));
    return json;
}
