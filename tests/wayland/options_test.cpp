// The command line as a script meets it on Wayland: boxbench --print
// --runs 3 --json FILE on a real headless compositor ends by itself with a
// line per run and the median, an exit status that says whether every run
// was a measurement, and a record that names the compositor and describes
// its output as the compositor set it up. One row per compositor and fate.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/compositor.h"
#include "tests/support/hold.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

const char* const rate = "[0-9]+\\.[0-9]";

struct Invocation {
    const char* name;
    CompositorKind kind = CompositorKind::sway;
    // The headless output as the compositor is told to make it.
    int width = 1280, height = 1024, scale = 1;
    bool kill_during_frames = false;
    bool output_added = false;  // to sway, during the first run's frames
    std::size_t outputs = 1;  // in the record
    int exit_code = 0;
    const char* compositor = nullptr;  // the process name the record gives
    // The Debian package of the compositor's program, whose version the
    // record gives while the compositor runs.
    const char* package = nullptr;
};

void PrintTo(const Invocation& c, std::ostream* os) { *os << c.name; }

std::vector<Invocation> invocations() {
    std::vector<Invocation> all;
    // Scale 2 on an output twice the window's size: the window fits in
    // its surface coordinates, and a scale of 1 in the record would be
    // the protocol's default, not the compositor's word.
    Invocation c{"SwayScaledOutput"};
    c.width = 2000;
    c.height = 1400;
    c.scale = 2;
    c.compositor = "sway";
    c.package = "sway";
    all.push_back(c);

    c = Invocation{"Weston"};
    c.kind = CompositorKind::weston;
    c.width = 1024;
    c.height = 768;
    c.compositor = "weston";
    c.package = "weston";
    all.push_back(c);

    // Outputs come with the connection's own events: one plugged in during
    // the frames is in the record, described. (sway 1.7 cannot unplug one:
    // a disabled output keeps its global.)
    c = Invocation{"SwayOutputAddedDuringTheFrames"};
    c.output_added = true;
    c.outputs = 2;
    c.compositor = "sway";
    c.package = "sway";
    all.push_back(c);

    // The compositor's name is what served the runs, though it has gone by
    // the time the record is written.
    c = Invocation{"SwayKilledDuringTheFirstRunsFrames"};
    c.kill_during_frames = true;
    c.exit_code = 3;
    c.compositor = "sway";
    all.push_back(c);
    return all;
}

// For each object a window is made of, its creations (+) and
// destructions (-) in order, from the client's own protocol log
// (WAYLAND_DEBUG=client): "+-+-+-" is three windows each wholly released
// before the next is made.
std::map<std::string, std::string> window_objects(const std::string& log) {
    const std::string objects = "(wl_surface|xdg_surface|xdg_toplevel|wl_shm_pool|wl_buffer)";
    const std::regex made(" -> [a-z_0-9]+@[0-9]+\\.[a-z_]+\\(.*new id " + objects + "@");
    const std::regex gone(" -> " + objects + "@[0-9]+\\.destroy\\(");
    std::map<std::string, std::string> lives;
    std::istringstream lines(log);
    std::smatch found;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, found, made)) lives[found[1]] += '+';
        if (std::regex_search(line, found, gone)) lives[found[1]] += '-';
    }
    return lives;
}

// The installed version of a package, as dpkg-query tells it.
std::string package_version(const std::string& package) {
    Process query({"dpkg-query", "-W", "-f", "${Version}", package}, "");
    return query.wait(20s) && query.exit_code() == 0 ? query.output() : "";
}

// sway's outputs as its IPC tells them.
Json sway_outputs(Compositor& compositor) {
    const Json all = Json::parse(compositor.run({"swaymsg", "-r", "-t", "get_outputs"}), nullptr, false);
    return all.is_array() ? all : Json::array();
}

// The end of standard error, where the protocol log leaves the program's
// own lines.
std::string last_lines(const std::string& errors) {
    return errors.substr(errors.size() - std::min<std::size_t>(errors.size(), 3000));
}

// The number in "avg-FPS =  1234.5 FPS".
double rate_of(const std::string& line) {
    std::smatch found;
    return std::regex_search(line, found, std::regex("avg-FPS =  ([0-9.]+) FPS")) ? std::stod(found[1]) : -1;
}

class Options : public ::testing::TestWithParam<Invocation> {};

TEST_P(Options, RunsPrintedRecordedAndTheCompositorNamed) {
    const Invocation& c = GetParam();
    CompositorOptions options;
    options.kind = c.kind;
    options.width = c.width;
    options.height = c.height;
    options.scale = c.scale;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    const std::string record_path = temp_file("record");
    Environment environment = compositor.client_environment();
    if (!c.kill_during_frames) environment.push_back({"WAYLAND_DEBUG", "client"});
    const bool held = c.kill_during_frames || c.output_added;
    Process run({built_binary("boxbench"), "--print", "--runs", "3", "--json", record_path},
                held ? held_at_write(environment, early_in_the_frames) : environment);
    if (held) {
        ASSERT_TRUE(wait_until_held(run.pid(), 60s)) << "the run never reached its frames: " << run.errors();
    }
    // The program is held while the compositor is killed and reaped: by
    // the time the record is written its process number names nothing.
    if (c.kill_during_frames) compositor.kill_now();
    if (c.output_added) {
        int code = -1;
        compositor.run({"swaymsg", "create_output"}, &code, 10s);
        ASSERT_EQ(code, 0) << "swaymsg create_output";
    }
    if (held) let_go(run.pid());
    ASSERT_TRUE(run.wait(280s)) << "the runs must end by themselves: " << run.output() << last_lines(run.errors());
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), c.exit_code) << last_lines(run.errors());
    if (!c.kill_during_frames) {
        const std::map<std::string, std::string> each_window = {{"wl_buffer", "+-+-+-"},   {"wl_shm_pool", "+-+-+-"},
                                                                {"wl_surface", "+-+-+-"},  {"xdg_surface", "+-+-+-"},
                                                                {"xdg_toplevel", "+-+-+-"}};
        EXPECT_EQ(window_objects(run.errors()), each_window);
    }

    const std::string problems = record_problems(record_path);
    ASSERT_EQ(problems, "");
    const Json record = Json::parse(read_file(record_path), nullptr, false);
    std::remove(record_path.c_str());
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["program"]["build"], "wayland");
    const Json& window_system = record["conditions"]["window_system"];
    EXPECT_EQ(window_system["compositor"], c.compositor) << window_system;
    // Gone by the time the record is written, the compositor's program
    // cannot be looked up.
    if (c.package) {
        const std::string version = package_version(c.package);
        ASSERT_NE(version, "") << c.package << " is not installed";
        EXPECT_EQ(window_system["compositor_version"], version) << window_system;
    } else {
        EXPECT_TRUE(window_system.contains("compositor_version") && window_system["compositor_version"].is_null())
            << window_system;
    }
    const Json& outputs = window_system["outputs"];
    ASSERT_EQ(outputs.size(), c.outputs) << window_system;
    const Json& output = outputs[0];
    EXPECT_EQ(output["width"], c.width) << output;
    EXPECT_EQ(output["height"], c.height) << output;
    EXPECT_EQ(output["scale"], c.scale) << output;
    EXPECT_TRUE(output["refresh_mhz"].is_number_integer()) << output;
    // Each output as sway tells it, in the order they came.
    if (c.kind == CompositorKind::sway && !c.kill_during_frames) {
        const Json told = sway_outputs(compositor);
        ASSERT_EQ(told.size(), outputs.size()) << told;
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(outputs[i]["name"], told[i]["name"]) << outputs[i];
            EXPECT_EQ(outputs[i]["make"], told[i]["make"]) << outputs[i];
            EXPECT_EQ(outputs[i]["model"], told[i]["model"]) << outputs[i];
            EXPECT_EQ(outputs[i]["width"], told[i]["current_mode"]["width"]) << outputs[i];
            EXPECT_EQ(outputs[i]["height"], told[i]["current_mode"]["height"]) << outputs[i];
            EXPECT_EQ(outputs[i]["refresh_mhz"], told[i]["current_mode"]["refresh"]) << outputs[i];
            EXPECT_EQ(outputs[i]["scale"], told[i]["scale"]) << outputs[i];
        }
    }

    const Json& runs = record["runs"];
    ASSERT_EQ(runs.size(), 3u);
    const std::string printed = run.output();
    if (!c.kill_during_frames) {
        const std::string line = std::string("avg-FPS =  ") + rate + " FPS\n";
        ASSERT_TRUE(std::regex_match(printed, std::regex(line + line + line + "median: avg-FPS =  " + rate +
                                                         " FPS; [^\n]+\n")))
            << printed;
        std::vector<double> rates;
        for (const Json& r : runs) {
            EXPECT_TRUE(r["complete"].get<bool>()) << r;
            EXPECT_EQ(r["frames_drawn"], 50001) << r;
            rates.push_back(r["rate"].get<double>());
        }
        std::sort(rates.begin(), rates.end());
        EXPECT_EQ(record["summary"]["median"].get<double>(), rates[1]);
        EXPECT_EQ(record["summary"]["complete_runs"], 3);
        // The printed median is the middle printed rate, at one decimal.
        std::istringstream lines(printed);
        std::vector<double> shown(3);
        std::string line_read;
        for (double& r : shown) {
            std::getline(lines, line_read);
            r = rate_of(line_read);
        }
        std::getline(lines, line_read);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(rate_of(line_read), shown[1]) << printed;
    } else {
        // The first run stopped in its frames, for the lost connection; no
        // later run could open its window.
        EXPECT_TRUE(std::regex_search(printed, std::regex("^avg-FPS =  [0-9.inf]+ FPS\nboxbench: drawing stopped at "
                                                          "frame [0-9]+ of 50001: connection to the compositor lost")))
            << printed;
        EXPECT_NE(printed.find("\nmedian: "), std::string::npos) << printed;
        const Json& first = runs[0];
        EXPECT_FALSE(first["complete"].get<bool>()) << first;
        EXPECT_GT(first["stop_frame"].get<int>(), 1) << first;
        EXPECT_LT(first["stop_frame"].get<int>(), 50001) << first;
        EXPECT_NE(first["reason"].get<std::string>().find("connection to the compositor lost"), std::string::npos)
            << first;
        for (const Json& later : {runs[1], runs[2]}) {
            EXPECT_FALSE(later["complete"].get<bool>()) << later;
            EXPECT_EQ(later["frames_drawn"], 0) << later;
            EXPECT_NE(later["reason"].get<std::string>().find("connection to the compositor was lost"),
                      std::string::npos)
                << later;
        }
        EXPECT_EQ(record["summary"]["complete_runs"], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Wayland, Options, ::testing::ValuesIn(invocations()),
                         [](const ::testing::TestParamInfo<Invocation>& info) { return info.param.name; });

// Xwayland gives its outputs modes with timings (CVT's, near the
// compositor's rate): the X11 record's refresh rate is the one xrandr
// prints there, within a hertz of the mode sway set up.
TEST(XwaylandRecord, TheRefreshRateIsTheOneXrandrPrints) {
    CompositorOptions options;
    options.xwayland = true;
    Compositor sway(options);
    ASSERT_TRUE(sway.ok()) << sway.failure();
    const std::string record_path = temp_file("record");
    Environment environment = sway.x_client_environment();
    environment.push_back({"WAYLAND_DISPLAY", ""});
    Process run({built_binary("boxbench"), "--print", "--json", record_path}, environment);
    ASSERT_TRUE(run.wait(280s)) << run.errors();
    EXPECT_EQ(run.exit_code(), 0) << run.errors();
    ASSERT_EQ(record_problems(record_path), "");
    const Json record = Json::parse(read_file(record_path), nullptr, false);
    std::remove(record_path.c_str());
    const Json& ws = record["conditions"]["window_system"];
    EXPECT_EQ(ws["name"], "X11") << ws;
    Process xrandr({"xrandr", "--current"}, environment);
    ASSERT_TRUE(xrandr.wait(20s));
    const std::string out = xrandr.output();
    std::smatch current;
    ASSERT_TRUE(std::regex_search(out, current, std::regex(" ([0-9]+\\.[0-9]+)\\*"))) << out;
    ASSERT_TRUE(ws["refresh_mhz"].is_number_integer()) << ws << "\nxrandr: " << out;
    // Each rounded: xrandr to a hundredth, the record to a thousandth.
    EXPECT_NEAR(ws["refresh_mhz"].get<double>() / 1000, std::stod(current[1]), 0.0055) << out;
    const Json told = sway_outputs(sway);
    ASSERT_FALSE(told.empty());
    EXPECT_NEAR(ws["refresh_mhz"].get<double>(), told[0]["current_mode"]["refresh"].get<double>(), 1000) << told;
}

}  // namespace
