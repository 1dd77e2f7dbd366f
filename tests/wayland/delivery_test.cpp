// Every frame goes to the compositor by itself: the program's writes to its
// connection, seen by the kernel (strace), each carry at most one commit of
// the window's surface. The compositor cannot show this (it reads a stream,
// and the closing barrier sends whatever is left), and WAYLAND_DEBUG only
// says when a request was queued, not when it was sent; so frames gathered
// in libwayland's buffer and sent every few dozen would pass every other
// test. On sway and weston.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "tests/support/compositor.h"
#include "tests/support/cpu_time.h"
#include "tests/support/files.h"
#include "tests/support/socket_writes.h"
#include "tests/support/wayland_requests.h"

namespace {

using namespace std::chrono_literals;

struct DeliveryCase {
    const char* name;
    CompositorKind kind;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

class Delivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(Delivery, EveryFrameReachesTheCompositorInAWriteOfItsOwn) {
    CompositorOptions options;
    options.kind = GetParam().kind;
    Compositor compositor(options);
    ASSERT_TRUE(compositor.ok()) << compositor.failure();
    const std::string trace = temp_file("writes");
    const std::string boxbench = built_binary("boxbench");
    Process run(traced_writes({boxbench}, trace), compositor.client_environment());
    // The frames are over once the window's buffer is gone. The result box
    // then waits for a person: strace stops at SIGINT, having written out
    // its record, and the box is left to the end of the test.
    const pid_t program = traced_program(run.pid(), boxbench, 30s);
    ASSERT_GT(program, 0) << "strace started nothing: " << run.errors();
    ASSERT_TRUE(wait_for_window_buffer_gone(program, 180s)) << "the frames did not end: " << run.errors();
    kill(run.pid(), SIGINT);
    ASSERT_TRUE(run.wait(30s)) << "strace did not stop at SIGINT";
    EXPECT_EQ(frames_each_in_a_write_of_their_own(trace), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, Delivery,
                         ::testing::Values(DeliveryCase{"Sway", CompositorKind::sway},
                                           DeliveryCase{"Weston", CompositorKind::weston}),
                         [](const ::testing::TestParamInfo<DeliveryCase>& info) { return info.param.name; });

}  // namespace
