// Starting the cross-built programs under Wine from a native test: in one
// of the build's own prefixes, through tests/win32/wine-run, on the test's
// display.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

// The prefixes are a pool of BOXBENCH_WINE_PREFIXES (1 unless set):
// wineprefix, wineprefix-2, ... A test takes one for its whole life, so
// that every run it makes, and the --stop after a run it killed, goes to
// the same prefix and no other test's; tests in as many processes as the
// pool holds run side by side (make test-windows). A test finds a free one
// by trying each in turn, for at most the limit below.
inline std::string take_wine_prefix() {
    constexpr auto longest_wait = std::chrono::seconds(900);
    const char* size = std::getenv("BOXBENCH_WINE_PREFIXES");
    const int prefixes = std::max(1, size ? std::atoi(size) : 1);
    const std::string first = std::string(BOXBENCH_WIN32_DIR) + "/wineprefix";
    const auto deadline = std::chrono::steady_clock::now() + longest_wait;
    do {
        for (int number = 1; number <= prefixes; ++number) {
            const std::string prefix = number == 1 ? first : first + "-" + std::to_string(number);
            // Held, never closed: the lock goes with the process.
            const int slot = open((prefix + ".taken").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (slot >= 0 && flock(slot, LOCK_EX | LOCK_NB) == 0) return prefix;
            if (slot >= 0) close(slot);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    std::cerr << "no Wine prefix of the " << prefixes << " under " << BOXBENCH_WIN32_DIR << " came free in 900 s\n";
    std::exit(1);
}

// The test's prefix, taken when first asked for.
inline const std::string& wine_prefix() {
    static const std::string prefix = take_wine_prefix();
    return prefix;
}

// At 96 dpi in the prefix itself; at any other resolution in a copy of it
// set to that many dots per inch (wine-run --dpi).
inline std::vector<std::string> wine_run(int dpi) {
    if (dpi == 96) return {BOXBENCH_WINE_RUN, wine_prefix()};
    return {BOXBENCH_WINE_RUN, wine_prefix(), "--dpi", std::to_string(dpi)};
}

inline std::vector<std::string> under_wine(const char* program, int dpi = 96) {
    std::vector<std::string> argv = wine_run(dpi);
    argv.insert(argv.end(), {"--on-display", std::string(BOXBENCH_WIN32_DIR) + "/" + program});
    return argv;
}

// A path of this machine as a Windows program under Wine names it.
inline std::string windows_path(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// A run the test killed leaves Wine's helper processes behind.
inline void stop_wine(int dpi = 96) {
    std::vector<std::string> argv = wine_run(dpi);
    argv.push_back("--stop");
    Process stop(argv, "");
    stop.wait(std::chrono::seconds(60));
}
