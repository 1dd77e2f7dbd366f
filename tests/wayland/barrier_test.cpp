// The end barrier on the wire, as the program's own libwayland logs it
// (WAYLAND_DEBUG=client on its standard error; a run of its own, only for
// the order): after the window's last commit, the program asks for a round
// trip (wl_display.sync) and has its answer before the window goes. A
// reading taken without it would not wait for the compositor to have the
// last frame.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "tests/support/compositor.h"

namespace {

using namespace std::chrono_literals;

// One line of the log: whether it is a request, and the message, as in
// "wl_surface@12.commit()".
struct Message {
    bool request;
    std::string object, name, arguments;
};

std::vector<Message> messages_of(const std::string& log) {
    const std::regex line_re(R"(^\[[ 0-9.]+\] (?:\{[^}]*\} )?( -> )?([a-z_0-9]+@[0-9]+)\.([a-z_0-9]+)\((.*)\)$)");
    std::vector<Message> messages;
    std::istringstream in(log);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, line_re)) messages.push_back({m[1].matched, m[2], m[3], m[4]});
    return messages;
}

TEST(WaylandBarrier, RoundTripFollowsTheLastCommitOfTheWindow) {
    Compositor compositor;
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Environment environment = compositor.client_environment();
    environment.emplace_back("WAYLAND_DEBUG", "client");
    Process run({built_binary("boxbench")}, environment);
    ASSERT_TRUE(compositor.wait_for_focus("Benchgmark-Ergebnis", 180s)) << run.errors().substr(0, 2000);
    compositor.run({"wtype", "-s", "300", "-k", "Return"});
    ASSERT_TRUE(run.wait(20s));
    const std::vector<Message> log = messages_of(run.errors());

    // The run's window: the surface committed most often.
    std::map<std::string, long> commits;
    for (const Message& m : log)
        if (m.request && m.name == "commit" && m.object.rfind("wl_surface@", 0) == 0) ++commits[m.object];
    std::string surface;
    for (const auto& [object, count] : commits)
        if (surface.empty() || count > commits[surface]) surface = object;
    ASSERT_GT(commits[surface], 50000) << "one commit a frame at least";

    // Its last commit before it is destroyed.
    long last_commit = -1, destroyed = -1;
    for (long i = 0; i < static_cast<long>(log.size()) && destroyed < 0; ++i) {
        if (!log[i].request || log[i].object != surface) continue;
        if (log[i].name == "commit") last_commit = i;
        if (log[i].name == "destroy" && last_commit >= 0) destroyed = i;
    }
    ASSERT_GE(destroyed, 0) << "the window's surface was never destroyed";

    // A sync after it, answered before the window goes.
    bool answered = false;
    std::string callback;
    const std::regex new_callback("new id wl_callback@([0-9]+)");
    std::smatch id;
    for (long i = last_commit + 1; i < destroyed && !answered; ++i) {
        const Message& m = log[i];
        if (m.request && m.object == "wl_display@1" && m.name == "sync" &&
            std::regex_search(m.arguments, id, new_callback))
            callback = "wl_callback@" + id[1].str();
        if (!callback.empty() && !m.request && m.object == callback && m.name == "done") answered = true;
    }
    EXPECT_FALSE(callback.empty()) << "no wl_display.sync between the last commit and the window's end";
    EXPECT_TRUE(answered) << "the sync after the last commit was not answered before the window's end";
}

}  // namespace
