// Starting the cross-built programs under Wine from a native test: in the
// build's own prefix, through tests/win32/wine-run, on the test's display.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"

inline const std::string wine_prefix = std::string(BOXBENCH_WIN32_DIR) + "/wineprefix";

// At 96 dpi in the prefix itself; at any other resolution in a copy of it
// set to that many dots per inch (wine-run --dpi).
inline std::vector<std::string> wine_run(int dpi) {
    if (dpi == 96) return {BOXBENCH_WINE_RUN, wine_prefix};
    return {BOXBENCH_WINE_RUN, wine_prefix, "--dpi", std::to_string(dpi)};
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
