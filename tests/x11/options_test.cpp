// The command line as a script meets it: boxbench --print on a real X
// server under openbox ends by itself with the results on standard output
// and an exit status that says whether they are measurements; --runs makes
// whole runs one after another; --json leaves a record of them and of the
// server they ran on, whole or not at all; --help and --version answer;
// anything else is refused before anything runs.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's macros (None, Bool) break gtest's templates.
#include <X11/Xlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

#include "tests/support/hold.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The server the run is on. Without openbox, the tests' own wm_check can
// announce a window manager whose name holds bytes that are not UTF-8, or
// have the root name a check window that does not name itself.
enum class Server { openbox, bare, none, killed_during_frames, wm_named_in_bad_bytes, check_window_not_naming_itself };

// Where --json goes: nowhere, a fresh file the test reads, a path that
// cannot take it, or over an old record with room on the disk for less
// than the new one.
enum class Record { none, file, into_missing_folder, over_a_folder, over_an_old_one_past_a_size_limit };

// A window manager's name with bytes that are not UTF-8 (a Latin-1 letter
// in a word, a lone 0xFF), a backslash, a quote and a control byte.
const char* const name_in_bad_bytes = "Fen\xea" "tre \xff \\ \" \x01 wm";
// The same in the record: each byte that begins no UTF-8 sequence (0xFF),
// or begins one that the next byte breaks (0xEA before "t"), is U+FFFD,
// EF BF BD in UTF-8; the rest is as it was.
const char* const name_in_the_record = "Fen\xef\xbf\xbd" "tre \xef\xbf\xbd \\ \" \x01 wm";

// Room for the lines a run prints, not for its record (over a kilobyte).
constexpr long disk_room_bytes = 512;

struct Invocation {
    const char* name;
    std::vector<std::string> arguments;
    Server server = Server::openbox;
    int exit_code = 0;
    const char* output = nullptr;  // the whole of standard output, a pattern
    std::string errors;            // what standard error starts with, a pattern; empty: nothing
    Record record = Record::none;
    // What the record must say, beside being valid.
    std::function<void(const json& record, XSession* x)> check;
    // BOXBENCH_WINDOW_SYSTEM's value; unset where null.
    const char* window_system_variable = nullptr;
    // Set for the run beside DISPLAY; an empty value unsets.
    Environment environment = {};
};

void PrintTo(const Invocation& c, std::ostream* os) { *os << c.name; }

#define RESULT "avg-FPS =  [0-9]+\\.[0-9] FPS\n"
#define ANY_RESULT "avg-FPS =  [0-9.inf]+ FPS\n"
#define SUMMARY(runs) "median: avg-FPS =  [0-9.inf]+ FPS; " runs ", lowest [0-9.inf]+, highest [0-9.inf]+ FPS; 95 % interval of the median: "

// The record's median is the middle of its complete runs' rates, and the
// printed median line shows it.
void expect_middle_rate_is_the_median(const json& record) {
    std::vector<double> rates;
    for (const json& run : record["runs"]) rates.push_back(run["rate"].get<double>());
    std::sort(rates.begin(), rates.end());
    EXPECT_EQ(record["summary"]["median"].get<double>(), rates[rates.size() / 2]);
    EXPECT_EQ(record["summary"]["lowest"].get<double>(), rates.front());
    EXPECT_EQ(record["summary"]["highest"].get<double>(), rates.back());
}

// The refresh rate of the current mode, in hertz, as xrandr prints it
// ("1280x1024  60.00*+"); -1 where it prints none.
double xrandr_refresh_hz(XSession* x) {
    Process xrandr({"xrandr", "--current"}, x->name());
    if (!xrandr.wait(20s) || xrandr.exit_code() != 0) return -1;
    const std::string out = xrandr.output();
    std::smatch current;
    return std::regex_search(out, current, std::regex(" ([0-9]+\\.[0-9]+)\\*")) ? std::stod(current[1]) : -1;
}

// The record's refresh rate against xrandr's: none where the mode has no
// timings (xrandr's 0.00, as Xvfb's), else the same to xrandr's hundredth.
void expect_the_refresh_rate_xrandr_prints(const json& ws, XSession* x) {
    const double hz = xrandr_refresh_hz(x);
    ASSERT_GE(hz, 0) << "xrandr printed no current mode";
    if (hz == 0) {
        EXPECT_TRUE(ws.contains("refresh_mhz") && ws["refresh_mhz"].is_null()) << ws;
    } else {
        ASSERT_TRUE(ws["refresh_mhz"].is_number_integer()) << ws;
        // Each rounded: xrandr to a hundredth, the record to a thousandth.
        EXPECT_NEAR(ws["refresh_mhz"].get<double>() / 1000, hz, 0.0055) << ws;
    }
}

// What the server and its window manager are, as the test's own
// connection sees them.
void expect_the_server_as_it_is(const json& ws, XSession* x, const json& window_manager) {
    EXPECT_EQ(ws["name"], "X11");
    EXPECT_EQ(ws["server_process"], "Xvfb");
    EXPECT_EQ(ws["server_vendor"], ServerVendor(x->display()));
    EXPECT_EQ(ws["server_release"], VendorRelease(x->display()));
    EXPECT_EQ(ws["xwayland"], false);
    EXPECT_EQ(ws["window_manager"], window_manager);
    EXPECT_EQ(ws["compositing_manager"], false);
    EXPECT_EQ(ws["screen"], json({{"width", 1280}, {"height", 1024}, {"depth", 24}}));
    EXPECT_EQ(ws["display"], x->name());
    expect_the_refresh_rate_xrandr_prints(ws, x);
}

// The first line of a file, or null where there is none to read.
json first_line_of(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    return std::getline(file, line) ? json(line) : json(nullptr);
}

// The machine as the system shows it to others: the memory as free(1)
// counts it, and what sysfs holds.
void expect_the_machine_as_it_is(const json& machine) {
    Process free_bytes({"free", "-b"}, "");
    ASSERT_TRUE(free_bytes.wait(20s));
    std::smatch total;
    const std::string out = free_bytes.output();
    ASSERT_TRUE(std::regex_search(out, total, std::regex("\nMem: +([0-9]+) "))) << out;
    EXPECT_EQ(machine["memory_bytes"], std::stoll(total[1]));
    EXPECT_EQ(machine["cpu_governor"], first_line_of("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor"));
    // No supply that is a battery, or one online that is not: on mains.
    bool battery = false, mains = false;
    std::error_code error;
    for (const auto& supply : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
        battery = battery || first_line_of(supply.path() / "type") == "Battery";
        mains = mains || (first_line_of(supply.path() / "type") != "Battery" &&
                          first_line_of(supply.path() / "online") == "1");
    }
    if (!battery || mains) {
        EXPECT_EQ(machine["on_battery"], false) << machine;
    }
    // Each card with a device, by the name its folder has; the driver its
    // link names.
    std::vector<std::string> cards;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error))
        if (std::regex_match(entry.path().filename().string(), std::regex("card[0-9]+")) &&
            std::filesystem::exists(entry.path() / "device"))
            cards.push_back(entry.path().filename().string());
    std::sort(cards.begin(), cards.end());
    ASSERT_TRUE(machine["gpus"].is_array()) << machine;
    ASSERT_EQ(machine["gpus"].size(), cards.size()) << machine;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(machine["gpus"][i]["card"], cards[i]);
        const auto device = std::filesystem::path("/sys/class/drm") / cards[i] / "device";
        EXPECT_EQ(machine["gpus"][i]["vendor_id"], first_line_of(device / "vendor"));
        if (std::filesystem::is_symlink(device / "driver")) {
            EXPECT_EQ(machine["gpus"][i]["driver"], std::filesystem::read_symlink(device / "driver").filename().string());
        }
    }
}

std::vector<Invocation> invocations() {
    std::vector<Invocation> all;
    // No box: nobody dismisses anything, so a box would keep the run from
    // ending.
    all.push_back({"PrintGivesTheResultLineTheMedianAndZero", {"--print"}, Server::openbox, 0,
                   RESULT SUMMARY("1 run") "none, it takes 6 complete runs or more\n", "", Record::none, {}});
    all.push_back({"PrintWithoutADisplayMarksTheRateAndGivesThree", {"--print"}, Server::none, 3,
                   ANY_RESULT "boxbench: nothing was drawn: no display: DISPLAY is not set; the "
                   "rate above is not a measurement\n" SUMMARY("1 run \\(0 complete\\)") "none, no run was complete\n",
                   "boxbench: 1 X11 failure", Record::none, {}});
    all.push_back({"PrintWithTheServerKilledDuringTheFramesGivesThree", {"--print"}, Server::killed_during_frames, 3,
                   ANY_RESULT "boxbench: drawing stopped at frame [0-9]+ of 50001: connection to "
                   "the X server lost; the rate above is not a measurement\n" SUMMARY("1 run \\(0 complete\\)") ".*\n",
                   "boxbench: [0-9]+ X11 failures?, the first: connection to the X server lost", Record::file,
                   [](const json& record, XSession*) {
                       const json& run = record["runs"][0];
                       EXPECT_EQ(run["complete"], false);
                       EXPECT_EQ(run["reason"], "connection to the X server lost");
                       EXPECT_GT(run["stop_frame"].get<int>(), 1) << "the frames were running when it went";
                       EXPECT_EQ(run["stop_frame"].get<int>(), run["frames_drawn"].get<int>() + 1);
                       EXPECT_EQ(record["summary"]["complete_runs"], 0);
                       EXPECT_EQ(record["summary"]["over"], json("all runs")) << "none was complete";
                       EXPECT_TRUE(record["conditions"]["window_system"]["server_vendor"].is_null());
                   }});
    all.push_back({"ThreeRunsGiveThreeLinesAndTheirMedianInTheRecord", {"--print", "--runs", "3"}, Server::openbox, 0,
                   RESULT RESULT RESULT SUMMARY("3 runs") "none, it takes 6 complete runs or more\n", "",
                   Record::file, [](const json& record, XSession* x) {
                       EXPECT_EQ(record["runs"].size(), 3u);
                       for (const json& run : record["runs"]) EXPECT_EQ(run["complete"], true);
                       EXPECT_EQ(record["summary"]["over"], json("complete runs"));
                       expect_middle_rate_is_the_median(record);
                       EXPECT_EQ(record["program"]["build"], "x11");
                       expect_the_server_as_it_is(record["conditions"]["window_system"], x, "Openbox");
                       expect_the_machine_as_it_is(record["conditions"]["machine"]);
                       EXPECT_EQ(record["conditions"]["session"], json({{"desktop", nullptr}, {"type", nullptr}}));
                   },
                   nullptr, {{"XDG_CURRENT_DESKTOP", ""}, {"XDG_SESSION_TYPE", ""}}});
    // The desktop session as a session manager tells its programs.
    all.push_back({"TheDesktopSessionIsRecorded", {"--print"}, Server::openbox, 0, RESULT SUMMARY("1 run") ".*\n",
                   "", Record::file,
                   [](const json& record, XSession*) {
                       EXPECT_EQ(record["conditions"]["session"], json({{"desktop", "XFCE"}, {"type", "x11"}}));
                   },
                   nullptr, {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"XDG_SESSION_TYPE", "x11"}}});
    // Without --print the record alone is asked for: no box either way
    // would keep the test from waiting; the box is dismissed below.
    all.push_back({"WithoutAWindowManagerTheRecordSaysNone", {"--print", "--runs=1"}, Server::bare, 0,
                   RESULT SUMMARY("1 run") ".*\n", "", Record::file, [](const json& record, XSession* x) {
                       expect_the_server_as_it_is(record["conditions"]["window_system"], x, nullptr);
                   }});
    // A window the root points to is the window manager's only where it
    // points back at itself; an ordinary window is none.
    all.push_back({"ACheckWindowThatDoesNotNameItselfIsNoWindowManager", {"--print"},
                   Server::check_window_not_naming_itself, 0, RESULT SUMMARY("1 run") ".*\n", "", Record::file,
                   [](const json& record, XSession* x) {
                       expect_the_server_as_it_is(record["conditions"]["window_system"], x, nullptr);
                   }});
    // The system's bytes, whatever they are, leave a valid record, and the
    // run ends as any other: the median line, and 0.
    all.push_back({"AWindowManagerNamedInBytesThatAreNotUtf8IsRecordedWithThemReplaced", {"--print"},
                   Server::wm_named_in_bad_bytes, 0,
                   RESULT SUMMARY("1 run") "none, it takes 6 complete runs or more\n", "", Record::file,
                   [](const json& record, XSession* x) {
                       expect_the_server_as_it_is(record["conditions"]["window_system"], x, name_in_the_record);
                   }});
    // The result is given either way; no partial file is left behind.
    all.push_back({"ARecordThatCannotBeWrittenIsOneLineAndFour", {"--print"}, Server::openbox, 4,
                   RESULT SUMMARY("1 run") ".*\n",
                   "boxbench: the record could not be written to \"[^\"]*/missing/record.json\": No such file or "
                   "directory\n$",
                   Record::into_missing_folder, {}});
    all.push_back({"ARecordOverAFolderLeavesTheFolderAndNoPartialFile", {"--print"}, Server::openbox, 4,
                   RESULT SUMMARY("1 run") ".*\n",
                   "boxbench: the record could not be written to \"[^\"]*\": Is a directory\n$",
                   Record::over_a_folder, {}});
    // A write that fails part-way leaves the old record as it was.
    all.push_back({"ARecordThatFailsPartWayLeavesTheOldOneWhole", {"--print"}, Server::openbox, 4,
                   RESULT SUMMARY("1 run") ".*\n",
                   "boxbench: the record could not be written to \"[^\"]*/record.json\": File too large\n$",
                   Record::over_an_old_one_past_a_size_limit, {}});
    // The window system by name: the one named alone runs, and the record
    // says which; the memory backend needs no display at all.
    const auto built_as = [](const char* build, const char* name) {
        return [build, name](const json& record, XSession*) {
            EXPECT_EQ(record["program"]["build"], build);
            EXPECT_EQ(record["conditions"]["window_system"]["name"], name);
            for (const json& run : record["runs"]) {
                EXPECT_EQ(run["complete"], true);
                EXPECT_EQ(run["frames_drawn"], 50001);
            }
        };
    };
    all.push_back({"WindowSystemX11RunsOnX11", {"--print", "--window-system", "x11"}, Server::openbox, 0,
                   RESULT SUMMARY("1 run") ".*\n", "", Record::file, built_as("x11", "X11")});
    all.push_back({"WindowSystemMemoryNeedsNoDisplay", {"--print", "--runs", "2", "--window-system=memory"},
                   Server::none, 0, RESULT RESULT SUMMARY("2 runs") ".*\n", "", Record::file,
                   built_as("memory", "memory")});
    // Its result has no box to go to: standard output takes it.
    all.push_back({"TheVariableNamesMemoryWhoseResultGoesToStandardOutput", {}, Server::openbox, 0, RESULT, "",
                   Record::file, built_as("memory", "memory"), "memory"});
    all.push_back({"TheOptionOverridesTheVariable", {"--print", "--window-system", "x11"}, Server::openbox, 0,
                   RESULT SUMMARY("1 run") ".*\n", "", Record::file, built_as("x11", "X11"), "memory"});
    all.push_back({"AnEmptyVariableNamesNone", {"--print"}, Server::openbox, 0, RESULT SUMMARY("1 run") ".*\n", "",
                   Record::file, built_as("x11", "X11"), ""});
    // Named, a window system that cannot start runs nothing: one line.
    all.push_back({"NamedX11WithoutADisplayIsOneLineAndTwo", {"--print", "--window-system", "x11"}, Server::none, 2,
                   "", "boxbench: --window-system x11: no display: DISPLAY is not set\n$", Record::none, {}});
    all.push_back({"NamedWaylandWithoutACompositorIsOneLineAndTwo", {"--print"}, Server::openbox, 2, "",
                   "boxbench: BOXBENCH_WINDOW_SYSTEM=wayland: WAYLAND_DISPLAY is not set\n$", Record::none, {},
                   "wayland"});
    all.push_back({"Help", {"--help"}, Server::openbox, 0, "usage: boxbench \\[--print\\] [^]*", "", Record::none, {}});
    all.push_back({"Version", {"--version"}, Server::openbox, 0,
                   "boxbench 1\\.0\\.0 \\(commit [0-9a-f]+\\)\nworkload 1: 50,001 boxes \\(50,000 counted\\), "
                   "RANROT-W seed 250, 1000 x 700\n", "", Record::none, {}});
    for (auto [name, arguments, line] :
         std::vector<std::tuple<const char*, std::vector<std::string>, const char*>>{
             {"UnknownOptionIsRefusedAndNothingRuns", {"--print", "--frames=10"}, "unknown option \"--frames=10\""},
             {"NoRunsAreRefused", {"--runs", "0"}, "--runs takes a whole number from 1 to 100, not \"0\""},
             {"MoreThanAHundredRunsAreRefused", {"--runs=101"}, "--runs takes a whole number from 1 to 100, not \"101\""},
             {"RunsThatAreNoNumberAreRefused", {"--runs", "3x"}, "--runs takes a whole number from 1 to 100, not \"3x\""},
             {"RunsWithoutANumberAreRefused", {"--print", "--runs"}, "--runs needs a value"},
             {"ARecordOnThePrintedStreamIsRefused", {"--print", "--json", "-"}, "--print and --json - would both"},
             {"AnUnknownWindowSystemIsRefusedWithTheKnownOnes", {"--window-system", "gdi"},
              "--window-system names no window system of this build: \"gdi\"; it takes wayland, x11, memory"},
             {"AWindowSystemWithoutANameIsRefused", {"--window-system="},
              "--window-system names no window system of this build: \"\"; it takes wayland, x11, memory"},
             {"MemorysResultAndARecordOnStandardOutputAreRefused", {"--window-system", "memory", "--json", "-"},
              "--json - and the memory window system's result would both"},
         })
        all.push_back({name, arguments, Server::openbox, 2, "",
                       std::string("boxbench: ") + std::regex_replace(line, std::regex("[()\\[\\].+\\\\]"), "\\$&") +
                           ".*\nusage: boxbench ",
                       Record::none, {}});
    return all;
}

class Options : public ::testing::TestWithParam<Invocation> {};

TEST_P(Options, AnswerOnStandardOutputInTheExitStatusAndTheRecord) {
    const Invocation& c = GetParam();
    std::unique_ptr<XSession> x;
    if (c.server != Server::none) {
        ServerOptions server;
        if (c.server != Server::openbox && c.server != Server::killed_during_frames) server.window_manager = "";
        x = std::make_unique<XSession>(server);
        ASSERT_TRUE(x->ok());
    }
    std::unique_ptr<Process> announcer;
    if (c.server == Server::wm_named_in_bad_bytes || c.server == Server::check_window_not_naming_itself) {
        const std::vector<std::string> announce =
            c.server == Server::wm_named_in_bad_bytes
                ? std::vector<std::string>{built_binary("wm_check"), name_in_bad_bytes}
                : std::vector<std::string>{built_binary("wm_check"), "--one-way", "xterm"};
        announcer = std::make_unique<Process>(announce, x->name());
        ASSERT_TRUE(announcer->wait_for_output("announced\n", 20s)) << "wm_check: " << announcer->errors();
    }
    std::vector<std::string> argv = {built_binary("boxbench")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const std::string folder = temp_file("options");
    unlink(folder.c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string record_path;
    if (c.record == Record::file) record_path = folder + "/record.json";
    if (c.record == Record::into_missing_folder) record_path = folder + "/missing/record.json";
    if (c.record == Record::over_a_folder) {
        record_path = folder + "/taken";
        ASSERT_EQ(mkdir(record_path.c_str(), 0700), 0);
    }
    const std::string old_record = "{\"format\": \"boxbench-record\", \"written\": \"by an earlier run\"}\n";
    if (c.record == Record::over_an_old_one_past_a_size_limit) {
        record_path = folder + "/record.json";
        write_file(record_path, old_record);
    }
    if (!record_path.empty()) {
        argv.push_back("--json");
        argv.push_back(record_path);
    }

    // Through env: an empty value is set, where the Environment of a
    // Process would remove it.
    if (c.window_system_variable) {
        std::string variable = "BOXBENCH_WINDOW_SYSTEM=";
        variable += c.window_system_variable;
        argv.insert(argv.begin(), {"env", variable});
    }
    Environment environment = on_display(x ? x->name() : "");
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const bool killed = c.server == Server::killed_during_frames;
    Process run(argv, killed ? held_at_write(environment, early_in_the_frames) : environment,
                c.record == Record::over_an_old_one_past_a_size_limit ? disk_room_bytes : -1);
    if (killed) {
        ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames: " << run.errors();
        x->kill_server();
        let_go(run.pid());
    }
    ASSERT_TRUE(run.wait(120s)) << "the run must end by itself: " << run.errors();
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), c.exit_code) << run.errors();
    EXPECT_TRUE(std::regex_match(run.output(), std::regex(c.output))) << run.output();
    if (!c.errors.empty()) {
        EXPECT_TRUE(std::regex_search(run.errors(), std::regex("^" + c.errors))) << run.errors();
    } else {
        EXPECT_EQ(run.errors(), "");
    }
    // Refused before anything ran: no window was ever asked for.
    if (c.exit_code == 2) {
        EXPECT_FALSE(std::regex_search(run.errors(), std::regex("avg-FPS =  [0-9]"))) << run.errors();
        if (x) {
            EXPECT_EQ(x->wait_for_window("Vindarel", 0ms), static_cast<Window>(None));
        }
    }
    if (c.record == Record::file) {
        EXPECT_EQ(record_problems(record_path), "");
        // A file that is no JSON object has failed the schema's check above.
        const json record = read_record(record_path);
        if (c.check && record.is_object()) c.check(record, x.get());
    }
    if (c.record == Record::over_an_old_one_past_a_size_limit) {
        EXPECT_EQ(read_file(record_path), old_record) << "the old record, byte for byte";
    }
    // Whole or not at all: nothing else was left in the folder.
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left += entry.path().filename().string() + "\n";
    const bool record_left = c.record == Record::file || c.record == Record::over_an_old_one_past_a_size_limit;
    const char* expected_left = record_left                         ? "record.json\n"
                                : c.record == Record::over_a_folder ? "taken\n"
                                                                    : "";
    EXPECT_EQ(left, expected_left);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options, ::testing::ValuesIn(invocations()),
                         [](const ::testing::TestParamInfo<Invocation>& info) { return info.param.name; });

}  // namespace
