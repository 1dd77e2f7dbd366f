// dispatch_event()'s codes on headless sway, through the probe
// (tests/x11/dispatch_probe.cpp): sway's close request becomes the close
// event, and the probe is back to none once all is handled.
#include <gtest/gtest.h>

#include "tests/support/compositor.h"
#include "tests/support/waits.h"

namespace {

using namespace std::chrono_literals;

TEST(WaylandDispatch, CloseRequestHasItsCode) {
    Compositor compositor;
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    Process probe({built_binary("dispatch_probe")}, compositor.client_environment());
    ASSERT_TRUE(probe.wait_for_output("open\n", 20s)) << probe.errors();
    ASSERT_TRUE(compositor.wait_for_focus("Vindarel", 20s)) << probe.errors();
    const auto ends_quiet = [](const std::string& codes) {
        return codes.size() >= 2 && codes.compare(codes.size() - 2, 2, "0\n") == 0;
    };
    ASSERT_TRUE(poll_until([&] { return ends_quiet(probe.output()); }, 10s)) << probe.output();

    struct Case {
        const char* name;
        std::vector<std::string> tool;
        const char* code;  // the line it must bring
    };
    const Case cases[] = {
        {"close request", {"swaymsg", "[title=\"Vindarel\"]", "kill"}, "\n1\n"},
    };
    for (const Case& c : cases) {
        const std::size_t before = probe.output().size() - 1;  // from the last line's end
        int exit_code = -1;
        compositor.run(c.tool, &exit_code);
        ASSERT_EQ(exit_code, 0) << c.name;
        const auto arrived = [&] {
            const std::string codes = probe.output().substr(before);
            return codes.find(c.code) != std::string::npos && ends_quiet(codes);
        };
        EXPECT_TRUE(poll_until(arrived, 10s)) << c.name << ": " << probe.output().substr(before);
    }
    EXPECT_TRUE(probe.running()) << "a close request does not close the window";
    probe.kill_now();
}

}  // namespace
