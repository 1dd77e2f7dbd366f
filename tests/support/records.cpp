// Records (see records.h).
#include "tests/support/records.h"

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
