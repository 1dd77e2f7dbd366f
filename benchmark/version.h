// The program's version and the commit it was built from, set by CMake
// (defined in command_line.cpp, which --version answers from).
#pragma once

extern const char* const program_version;
extern const char* const program_commit;
