// The program's version and the commit it was built from, set by CMake
// (version.cpp); --version and the record give them.
#pragma once

extern const char* const program_version;
extern const char* const program_commit;
