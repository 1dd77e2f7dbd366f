// A record's spans checked from outside (see span.h).
#include "tests/support/span.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/records.h"

using namespace std::chrono_literals;

long long scheduled_ns(pid_t pid) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long ns = 0;
        if (schedstat >> ns) {
            total += ns;
            any = true;
        }
    }
    return any ? total : -1;
}

namespace {

std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// One run's nanoseconds against its ticks, and its program's processor
// time against them: a program of one thread is busy for no longer than
// the span, give or take the barriers around it (a millisecond).
std::string run_problems(const nlohmann::json& run, std::size_t index) {
    const std::string at = "run " + std::to_string(index + 1) + ": ";
    if (!run["elapsed_ns"].is_number_integer()) return at + "no elapsed_ns: " + run.dump() + "\n";
    const double ns = run["elapsed_ns"].get<double>(), ms = run["elapsed_ms"].get<double>();
    std::string problems;
    // Both from one reading of one clock at each end: the whole
    // milliseconds of two moments lie less than one apart from the
    // difference of the moments.
    if (std::fabs(ns / 1e6 - ms) >= 1)
        problems += at + number(ns) + " ns elapsed, but " + number(ms) + " ms by the ticks\n";
    if (!run["client_processor_ns"].is_number_integer()) {
        problems += at + "no client_processor_ns\n";
    } else if (const double client = run["client_processor_ns"].get<double>(); client > ns + 1e6) {
        problems += at + "the program was busy for " + number(client) + " ns of " + number(ns) + "\n";
    }
    // A server on this machine is known (and none spent nothing).
    if (!run["server_processor_ns"].is_number_integer())
        problems += at + "server_processor_ns is " + run["server_processor_ns"].dump() + "\n";
    return problems;
}

}  // namespace

std::string span_problems(const Environment& environment, pid_t server, int runs, const std::string& record_path) {
    const long long before = server > 0 ? scheduled_ns(server) : 0;
    if (before < 0) return "the server's /proc cannot be read";
    Process run({built_binary("boxbench"), "--runs", std::to_string(runs), "--print", "--json", record_path},
                environment);
    if (!run.wait(300s)) return "the runs did not end within 300 s";
    const long long after = server > 0 ? scheduled_ns(server) : 0;
    if (run.exit_code() != 0) return "the runs ended with " + std::to_string(run.exit_code()) + ": " + run.errors();
    if (std::string problems = record_problems(record_path); !problems.empty()) return problems;
    const nlohmann::json record = read_record(record_path);
    std::string problems;
    double server_ns = 0;
    for (std::size_t i = 0; i < record["runs"].size(); ++i) {
        const nlohmann::json& r = record["runs"][i];
        problems += run_problems(r, i);
        if (r["server_processor_ns"].is_number()) server_ns += r["server_processor_ns"].get<double>();
    }
    if (server <= 0) {
        if (server_ns != 0) problems += "no server, yet it spent " + number(server_ns) + " ns\n";
        return problems;
    }
    // The spans lie inside the test's window, and the window holds little
    // else of the server's time.
    const double whole = static_cast<double>(after - before);
    if (server_ns > whole || server_ns < 0.95 * whole)
        problems += "the runs' server time, " + number(server_ns) + " ns, is not within 5 % below the " +
                    number(whole) + " ns the server spent while the program ran\n";
    return problems;
}
