// What is measured, as records and --version name it. Raise the version
// only when what is measured changes: records of different versions are
// not compared.
#pragma once

constexpr int workload_version = 1;

// The program's version and the commit it was built from, set by CMake.
extern const char* const program_version;
extern const char* const program_commit;
