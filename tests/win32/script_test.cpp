// boxbench.exe as a script drives it under Wine: --print, --runs and
// --json, their exit status and the record of the runs with the
// conditions it names, through pipes and from a console; a run whose
// window is taken away (refuse.exe) is marked in both.
// gtest goes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/xsession.h"
#include "wine.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

const std::string program = windows_path(std::string(BOXBENCH_WIN32_DIR) + "/boxbench.exe");
const std::regex result_line(R"(avg-FPS =  [0-9]+\.[0-9] FPS)");
const std::regex median_line(R"(median: avg-FPS =  [0-9]+\.[0-9] FPS; .+)");

// The lines of a program's output, without the carriage returns Wine's C
// runtime puts before each line break.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Wine's version as `wine --version` names it ("wine-8.0 (Debian
// 8.0~repack-4)"): the number after "wine-".
std::string wine_version() {
    Process wine({"wine", "--version"}, "");
    if (!wine.wait(60s)) return "wine --version did not end within 60 s";
    std::smatch m;
    const std::string out = wine.output();
    return std::regex_search(out, m, std::regex(R"(wine-([^ \r\n]+))")) ? m[1].str() : "not in: " + out;
}

std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TEST(WindowsScripts, TwoRunsPrintTheirResultsAndReplaceTheRecord) {
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string record = temp_file("win32-record");
    write_file(record, "an older record\n");
    std::vector<std::string> argv = under_wine("boxbench.exe");
    argv.insert(argv.end(), {"--print", "--runs", "2", "--json", windows_path(record)});
    Process run(argv, x.name());
    ASSERT_TRUE(run.wait(600s)) << "boxbench.exe --print --runs 2 still runs after 600 s";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    const std::vector<std::string> lines = lines_of(run.output());
    ASSERT_EQ(lines.size(), 3u) << run.output();
    EXPECT_TRUE(std::regex_match(lines[0], result_line)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], result_line)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], median_line)) << lines[2];

    EXPECT_EQ(record_problems(record), "");
    const Json r = read_record(record);
    ASSERT_TRUE(r.is_object()) << "not the record: " << read_file(record);
    EXPECT_EQ(r["program"]["build"], "win32");
    ASSERT_EQ(r["runs"].size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& run = r["runs"][i];
        EXPECT_EQ(run["complete"], true) << run;
        EXPECT_EQ(run["result"], lines[i]);
        // The performance counter's span against GetTickCount's, which
        // moves in steps of up to 16 ms (1 ms under Wine); the program's
        // processor time known, its servers' not.
        ASSERT_TRUE(run["elapsed_ns"].is_number_integer()) << run;
        EXPECT_LT(std::fabs(run["elapsed_ns"].get<double>() / 1e6 - run["elapsed_ms"].get<double>()), 16.0) << run;
        EXPECT_TRUE(run["client_processor_ns"].is_number_integer()) << run;
        EXPECT_TRUE(run["server_processor_ns"].is_null()) << run;
    }
    const Json& system = r["conditions"]["window_system"];
    EXPECT_TRUE(system["windows_version"].is_string()) << system;
    EXPECT_TRUE(system["windows_build"].is_number_integer()) << system;
    EXPECT_EQ(system["wine_version"], wine_version()) << system;
    const int screen = DefaultScreen(x.display());
    EXPECT_EQ(system["screen"]["width"], DisplayWidth(x.display(), screen)) << system;
    EXPECT_EQ(system["screen"]["height"], DisplayHeight(x.display(), screen)) << system;
    EXPECT_EQ(system["dpi"], 96) << system;
    // Under Wine the machine is the host.
    const Json& machine = r["conditions"]["machine"];
    EXPECT_EQ(machine["cpu_count"], sysconf(_SC_NPROCESSORS_ONLN)) << machine;
    utsname host{};
    ASSERT_EQ(uname(&host), 0);
    EXPECT_EQ(machine["kernel"], std::string(host.sysname) + " " + host.release) << machine;
    // The host's own files, read through Wine's Z: drive: its OS and its
    // processor as Linux tells them, not Windows's words.
    std::string os_release = read_file("/etc/os-release"), cpuinfo = read_file("/proc/cpuinfo");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(os_release, found, std::regex("PRETTY_NAME=\"?([^\"\n]*)")));
    EXPECT_EQ(machine["os"], found[1].str()) << machine;
    ASSERT_TRUE(std::regex_search(cpuinfo, found, std::regex("vendor_id\t*: ([^\n]*)")));
    EXPECT_EQ(machine["cpu_vendor"], found[1].str()) << machine;
    EXPECT_TRUE(machine["memory_bytes"].is_number_integer()) << machine;
    EXPECT_EQ(system["program_bits"], 32) << system;
    EXPECT_EQ(system["host_display"], "X11") << system;
    stop_wine();
}

// The build's one window system answers to its name; another is refused
// before anything runs, with the name this build has.
TEST(WindowsScripts, RunsOnItsWindowSystemByNameAndRefusesAnother) {
    XSession x;
    ASSERT_TRUE(x.ok());
    std::vector<std::string> refused = under_wine("boxbench.exe");
    refused.insert(refused.end(), {"--print", "--window-system", "x11"});
    Process refusal(refused, x.name());
    ASSERT_TRUE(refusal.wait(600s)) << "boxbench.exe --window-system x11 still runs after 600 s";
    EXPECT_EQ(refusal.exit_code(), 2) << refusal.errors();
    EXPECT_EQ(refusal.output(), "");
    // The first line, whatever ends it (the console's CR LF under Wine).
    EXPECT_EQ(refusal.errors().rfind("boxbench: --window-system names no window system of this build: \"x11\"; it "
                                     "takes win32\r\n",
                                     0),
              0u)
        << refusal.errors();

    std::vector<std::string> named = under_wine("boxbench.exe");
    named.insert(named.end(), {"--print", "--window-system=win32"});
    Process run(named, x.name());
    ASSERT_TRUE(run.wait(600s)) << "boxbench.exe --window-system=win32 still runs after 600 s";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    const std::vector<std::string> lines = lines_of(run.output());
    ASSERT_EQ(lines.size(), 2u) << run.output();
    EXPECT_TRUE(std::regex_match(lines[0], result_line)) << lines[0];
    stop_wine();
}

// A console on a terminal (script's) starts boxbench.exe as cmd.exe does
// on Windows (console_parent.exe): it is given nothing to write to and
// takes that console.
TEST(WindowsScripts, PrintsToTheConsoleItWasStartedFrom) {
    XSession x;
    ASSERT_TRUE(x.ok());
    std::vector<std::string> argv = under_wine("console_parent.exe");
    argv.insert(argv.end(), {program, "--print"});
    std::string command;
    for (const std::string& word : argv) command += shell_quoted(word) + " ";
    Process run({"script", "-qec", command, "/dev/null"}, x.name());
    ASSERT_TRUE(run.wait(600s)) << "boxbench.exe --print from a console still runs after 600 s";
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    // Wine's console draws on the terminal with escape sequences, moving
    // the cursor over blanks: the words are read without them.
    const std::string shown =
        std::regex_replace(std::regex_replace(run.output(), std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), ""),
                           std::regex("\\s+"), "");
    EXPECT_TRUE(std::regex_search(shown, std::regex(R"(^avg-FPS=[0-9]+\.[0-9]FPSmedian:avg-FPS=[0-9]+\.[0-9]FPS;)")))
        << shown;
    stop_wine();
}

// Where the record cannot go: the file cannot be made, or it cannot be put
// in place of what is there (MoveFileEx, which says why through
// GetLastError). The line names the path and why, in the system's words.
struct Unwritable {
    const char* name;
    bool folder_exists;  // the path is a folder, or in one that does not exist
    const char* why;     // a pattern
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class WindowsUnwritableRecords : public ::testing::TestWithParam<Unwritable> {};

TEST_P(WindowsUnwritableRecords, EndWithFourAfterTheResult) {
    const Unwritable& u = GetParam();
    XSession x;
    ASSERT_TRUE(x.ok());
    std::string path = temp_file("win32-unwritable");
    if (u.folder_exists) {
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
        path += "-missing/record.json";
    }
    const std::string record = windows_path(path);
    std::vector<std::string> argv = under_wine("boxbench.exe");
    argv.insert(argv.end(), {"--print", "--json", record});
    Process run(argv, x.name());
    ASSERT_TRUE(run.wait(600s)) << "boxbench.exe --print --json still runs after 600 s";
    EXPECT_EQ(run.exit_code(), 4) << run.errors();
    const std::vector<std::string> lines = lines_of(run.output());
    ASSERT_EQ(lines.size(), 2u) << run.output();
    EXPECT_TRUE(std::regex_match(lines[0], result_line)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], median_line)) << lines[1];
    const std::string line = "boxbench: the record could not be written to \"" + record + "\": ";
    const std::vector<std::string> errors = lines_of(run.errors());
    const auto said = std::find_if(errors.begin(), errors.end(),
                                   [&](const std::string& e) { return e.rfind(line, 0) == 0; });
    ASSERT_NE(said, errors.end()) << run.errors();
    EXPECT_TRUE(std::regex_match(said->substr(line.size()), std::regex(u.why))) << *said;
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [&](const std::string& e) { return e.rfind("boxbench: the record", 0) == 0; }),
              1)
        << run.errors();
    stop_wine();
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowsUnwritableRecords,
                         ::testing::Values(Unwritable{"InAFolderThatDoesNotExist", false, "No such file or directory"},
                                           // Windows says "Access is denied.", Wine "Access denied."
                                           Unwritable{"ThatIsAFolder", true, "Access (is )?denied\\."}),
                         [](const ::testing::TestParamInfo<Unwritable>& info) { return info.param.name; });

// refuse.exe destroys the window under the frames: the mark follows the
// result, the record says where drawing stopped, and the status says the
// rate is no measurement.
TEST(WindowsScripts, ARunWhoseWindowIsTakenAwayEndsWithThreeAndRecordsWhereItStopped) {
    XSession x;
    ASSERT_TRUE(x.ok());
    const std::string record = temp_file("win32-refused");
    std::vector<std::string> argv = under_wine("refuse.exe");
    argv.insert(argv.end(), {"dc", program, "--print", "--json", windows_path(record)});
    Process run(argv, x.name());
    ASSERT_TRUE(run.wait(600s)) << "refuse.exe dc boxbench.exe --print still runs after 600 s";
    EXPECT_EQ(run.exit_code(), 3) << run.errors();
    const std::vector<std::string> lines = lines_of(run.output());
    ASSERT_EQ(lines.size(), 3u) << run.output();
    EXPECT_TRUE(std::regex_match(lines[0], result_line)) << lines[0];
    std::smatch stop;
    ASSERT_TRUE(std::regex_match(lines[1], stop,
                                 std::regex("boxbench: drawing stopped at frame ([0-9]+) of 50001: .*; the rate above "
                                            "is not a measurement")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], median_line)) << lines[2];

    EXPECT_EQ(record_problems(record), "");
    const Json r = read_record(record);
    ASSERT_TRUE(r.is_object()) << "not the record: " << read_file(record);
    ASSERT_EQ(r["runs"].size(), 1u);
    const Json& marked = r["runs"][0];
    EXPECT_EQ(marked["complete"], false) << marked;
    EXPECT_EQ(marked["stop_frame"], std::stoi(stop[1].str())) << marked;
    EXPECT_LT(marked["frames_drawn"].get<int>(), 50001) << marked;
    stop_wine();
}

}  // namespace
