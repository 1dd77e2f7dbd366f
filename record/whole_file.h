// A file written whole or not at all, for the run's record and for
// compare's page alike.
#pragma once

#include <string>

// Writes `text` to `path` whole or not at all: a temporary file beside it,
// then renamed over it; "-" is standard output. False, with `error` saying
// what went wrong in the system's words, when it could not.
bool write_whole_file(const std::string& path, const std::string& text, std::string& error);
