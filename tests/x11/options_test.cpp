// The command line as a script meets it: boxbench --print on a real X
// server under openbox ends by itself with the result on standard output
// and an exit status that says whether it is a measurement; --help and
// --version answer; anything else is refused before anything runs.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "tests/support/cpu_time.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

// Processor time boxbench has used once its frames are running.
constexpr long frames_running_cpu_ms = 60;

enum class Server { own, none, killed_during_frames };

struct Invocation {
    const char* name;
    std::vector<std::string> arguments;
    Server server = Server::own;
    int exit_code = 0;
    const char* output = nullptr;  // the whole of standard output, a pattern
    const char* errors = nullptr;  // what standard error starts with, a pattern; nullptr: empty
};

void PrintTo(const Invocation& c, std::ostream* os) { *os << c.name; }

const char* const result = "avg-FPS =  [0-9]+\\.[0-9] FPS\n";

std::vector<Invocation> invocations() {
    std::vector<Invocation> all;
    // No box: nobody dismisses anything, so a box would keep the run from
    // ending.
    all.push_back({"PrintGivesTheResultLineAndZero", {"--print"}, Server::own, 0, result});
    all.push_back({"PrintWithoutADisplayMarksTheRateAndGivesThree", {"--print"}, Server::none, 3,
                   "avg-FPS =  [0-9.inf]+ FPS\nboxbench: nothing was drawn: no display: DISPLAY is not set; the "
                   "rate above is not a measurement\n",
                   "boxbench: 1 X11 failure"});
    all.push_back({"PrintWithTheServerKilledDuringTheFramesGivesThree", {"--print"}, Server::killed_during_frames, 3,
                   "avg-FPS =  [0-9.inf]+ FPS\nboxbench: drawing stopped at frame [0-9]+ of 50001: connection to "
                   "the X server lost; the rate above is not a measurement\n",
                   "boxbench: [0-9]+ X11 failures?, the first: connection to the X server lost"});
    all.push_back({"Help", {"--help"}, Server::own, 0, "usage: boxbench \\[--print\\] \\[--help\\] \\[--version\\]\n[^]*"});
    all.push_back({"Version", {"--version"}, Server::own, 0,
                   "boxbench 1\\.0\\.0 \\(commit [0-9a-f]+\\)\nworkload 1: 50,001 boxes \\(50,000 counted\\), "
                   "RANROT-W seed 250, 1000 x 700\n"});
    all.push_back({"UnknownOptionIsRefusedAndNothingRuns", {"--print", "--frames=10"}, Server::own, 2, "",
                   "boxbench: unknown option \"--frames=10\"\nusage: boxbench "});
    return all;
}

class Options : public ::testing::TestWithParam<Invocation> {};

TEST_P(Options, AnswerOnStandardOutputAndInTheExitStatus) {
    const Invocation& c = GetParam();
    std::unique_ptr<XSession> x;
    if (c.server != Server::none) {
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->ok());
    }
    std::vector<std::string> argv = {built_binary("boxbench")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    Process run(argv, x ? x->name() : "");
    if (c.server == Server::killed_during_frames) {
        ASSERT_NE(x->wait_for_window("Vindarel", 20s), static_cast<Window>(None)) << run.errors();
        ASSERT_TRUE(wait_for_cpu_time(run.pid(), frames_running_cpu_ms, 60s)) << "the frames never ran";
        x->kill_server();
    }
    ASSERT_TRUE(run.wait(120s)) << "the run must end by itself: " << run.errors();
    EXPECT_EQ(run.signal(), 0);
    EXPECT_EQ(run.exit_code(), c.exit_code) << run.errors();
    EXPECT_TRUE(std::regex_match(run.output(), std::regex(c.output))) << run.output();
    if (c.errors) {
        EXPECT_TRUE(std::regex_search(run.errors(), std::regex(std::string("^") + c.errors))) << run.errors();
    } else {
        EXPECT_EQ(run.errors(), "");
    }
    // Refused before anything ran: no window was ever asked for.
    if (c.exit_code == 2) {
        EXPECT_EQ(run.errors().find("avg-FPS"), std::string::npos);
        EXPECT_EQ(x->wait_for_window("Vindarel", 0ms), static_cast<Window>(None));
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options, ::testing::ValuesIn(invocations()),
                         [](const ::testing::TestParamInfo<Invocation>& info) { return info.param.name; });

}  // namespace
