// What a record says of its timed spans beside the ticks, checked from
// outside (tests/support/span.h): on Xvfb, whose processor time the test
// reads itself, on the same Xvfb reached over TCP, where it is unknown,
// and in memory, where there is no server.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/span.h"
#include "tests/support/xsession.h"

namespace {

using namespace std::chrono_literals;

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

// Over TCP there are no peer credentials: the server is as unknown as one
// on another machine, and its time stays null.
TEST(Span, OverTcpTheServersTimeIsUnknownAndStaysNull) {
    ServerOptions tcp;
    tcp.window_manager = "";
    tcp.listen_tcp = true;
    XSession x(tcp);
    ASSERT_TRUE(x.ok());
    const std::string record = temp_file("span-tcp");
    Process run({built_binary("boxbench"), "--print", "--json", record}, on_display("localhost" + x.name()));
    ASSERT_TRUE(run.wait(120s)) << "the run did not end within 120 s";
    ASSERT_EQ(run.exit_code(), 0) << run.errors();
    EXPECT_EQ(record_problems(record), "");
    const nlohmann::json r = read_record(record);
    ASSERT_EQ(r["runs"].size(), 1u) << r;
    EXPECT_TRUE(r["runs"][0]["elapsed_ns"].is_number_integer()) << r["runs"][0];
    EXPECT_TRUE(r["runs"][0]["client_processor_ns"].is_number_integer()) << r["runs"][0];
    EXPECT_TRUE(r["runs"][0]["server_processor_ns"].is_null()) << r["runs"][0];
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
