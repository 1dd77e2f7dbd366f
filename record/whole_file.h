// A file written whole or not at all, for the run's record and for
// compare's and report's outputs alike.
#pragma once

#include <string>

// Writes `text` to `path` as cp would put a file there, but whole or not
// at all (docs/results.md, "Where a file is written"): a regular file, or
// a new one, is replaced through a temporary file of a unique name beside
// it, keeping the old file's mode; a symbolic link is followed to the file
// it names; a character device or a FIFO (/dev/null, a pipe) and a
// descriptor's name (/dev/stdout, /dev/fd/N) are written in place; a
// folder, a block device, a socket or a dangling link is refused. "-" is
// standard output. False, with `error` saying what went wrong in a few
// words, when it could not; the temporary file is gone then, even when a
// signal ends the process during the write.
bool write_whole_file(const std::string& path, const std::string& text, std::string& error);
