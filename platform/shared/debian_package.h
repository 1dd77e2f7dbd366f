// Which version of a program runs, as Debian's package database says,
// without running anything (dpkg-query would be another program): the
// package whose file list holds the program's executable, and that
// package's version in /var/lib/dpkg/status.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// The version of the installed package that holds the executable of
// process `pid`, while that process still has the name `comm`; none where
// the process is gone or not readable (another user's, without the right
// to look), its executable was replaced since it started (an upgrade), or
// no installed package holds it (built from source, another system).
std::optional<std::string> package_version_of_process(pid_t pid, const std::string& comm);
