// What a record says of its timed spans beside the ticks, checked from
// outside (tests/support/span.h), on headless sway: the compositor's
// processor time as the test reads it from /proc.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/compositor.h"
#include "tests/support/files.h"
#include "tests/support/span.h"

namespace {

TEST(WaylandSpan, OnSwayTheNanosecondsFitTheTicksAndTheCompositorsTimeIsTheOneReadFromProc) {
    Compositor sway;
    ASSERT_TRUE(sway.ok()) << sway.failure();
    const std::string record = temp_file("span-wayland");
    EXPECT_EQ(span_problems(sway.client_environment(), sway.pid(), 6, record), "");
    std::remove(record.c_str());
}

}  // namespace
