// Files the tests read and write: a process's collected output, a
// compositor's log and configuration.
#pragma once

#include <string>

// The whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

void write_file(const std::string& path, const std::string& text);

// A new empty file /tmp/boxbench-test-STEM-XXXXXX, made by mkstemp; its path.
std::string temp_file(const char* stem);
