// Records (see records.h).
#include "tests/support/records.h"

#include <regex>

#include "tests/support/files.h"
#include "tests/support/process.h"

using namespace std::chrono_literals;

std::string record_problems(const std::string& path) {
    Process check({BOXBENCH_SOURCE_DIR "/tests/support/validate-record", path}, "");
    if (!check.wait(60s)) return "validate-record did not end within 60 s";
    if (check.exit_code() == 0) return "";
    const std::string errors = check.errors();
    return errors.empty() ? "validate-record failed with exit status " + std::to_string(check.exit_code()) : errors;
}

nlohmann::json read_record(const std::string& path) { return nlohmann::json::parse(read_file(path), nullptr, false); }

std::string record_real_runs(const Environment& environment, RealRecord& made) {
    Process run({built_binary("boxbench"), "--print", "--runs", std::to_string(made.runs), "--json", made.path},
                environment);
    if (!run.wait(300s)) return "the runs did not end within 300 s";
    if (run.exit_code() != 0) return "the runs ended with " + std::to_string(run.exit_code()) + ": " + run.errors();
    std::smatch median;
    const std::string printed = run.output();
    if (!std::regex_search(printed, median, std::regex("\nmedian: avg-FPS =  ([0-9]+\\.[0-9]) FPS;")))
        return "no median line in: " + printed;
    made.printed_median = median[1];
    std::smatch interval;
    if (std::regex_search(printed, interval, std::regex("interval of the median: ([0-9.]+ to [0-9.]+) FPS\n")))
        made.printed_interval = interval[1];
    return record_problems(made.path);
}
