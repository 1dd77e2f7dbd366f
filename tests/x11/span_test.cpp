// What a record says of its timed spans beside the ticks, checked from
// outside (tests/support/span.h): on Xvfb, whose processor time the test
// reads itself, and in memory, where there is no server.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/files.h"
#include "tests/support/span.h"
#include "tests/support/xsession.h"

namespace {

// No window manager: nothing but the program asks the server for work
// while it runs.
TEST(Span, OnXvfbTheNanosecondsFitTheTicksAndTheServersTimeIsTheOneReadFromProc) {
    ServerOptions bare;
    bare.window_manager = "";
    XSession x(bare);
    ASSERT_TRUE(x.ok());
    ASSERT_GT(x.server_pid(), 0);
    const std::string record = temp_file("span-x11");
    EXPECT_EQ(span_problems(on_display(x.name()), x.server_pid(), 6, record), "");
    std::remove(record.c_str());
}

TEST(Span, InMemoryTheNanosecondsFitTheTicksAndNoServerSpentAnything) {
    const std::string record = temp_file("span-memory");
    EXPECT_EQ(span_problems({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"BOXBENCH_WINDOW_SYSTEM", "memory"}}, 0, 3,
                            record),
              "");
    std::remove(record.c_str());
}

}  // namespace
