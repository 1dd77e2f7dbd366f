// From tick readings to the text in the result box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "benchmark/result.h"
#include "platform/shared/format.h"

namespace {

// Readings from 2^31 up become negative here, so the cases can be written unsigned while the
// functions get signed ticks.
std::int32_t reading(std::uint32_t ms) { return static_cast<std::int32_t>(ms); }

struct RateCase {
    const char* name;
    std::uint32_t start, end;
    double elapsed;
    const char* text;
};

TEST(Result, ElapsedRateAndText) {
    // The elapsed time must survive both the sign change and the wrap: from 0xffffff00 it is 256
    // ms to zero and 19744 more to the end, 20000 in all. The rate is 50000 frames over that time,
    // so 20 s gives 2500.
    const RateCase cases[] = {
        {"20 s", 1000, 21000, 20000.0, "avg-FPS =  2500.0 FPS"},
        {"33.333 s", 5, 33338, 33333.0, "avg-FPS =  1500.0 FPS"},
        {"across 2^31", 0x7fffff00u, 0x7fffff00u + 20000u, 20000.0, "avg-FPS =  2500.0 FPS"},
        {"across the 2^32 wrap", 0xffffff00u, 20000u - 0x100u, 20000.0, "avg-FPS =  2500.0 FPS"},
        {"1 ms", 42, 43, 1.0, "avg-FPS =  50000000.0 FPS"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elapsed_ms(reading(c.start), reading(c.end)), c.elapsed);
        EXPECT_EQ(result_text(frame_rate(reading(c.start), reading(c.end))), c.text);
    }
}

TEST(Result, FormulaKeepsDoublePrecisionUntilFormatting) {
    EXPECT_DOUBLE_EQ(frame_rate(0, 33333), 50000.0 / (33333.0 / 1000.0));
    // 50000 / 33.333 is about 1500.01500015, so a rate already rounded to one decimal would fail
    // here.
    EXPECT_GT(frame_rate(0, 33333), 1500.015);
}

TEST(Result, ZeroMillisecondsGivesWhatPrintfWritesForInfinity) {
    // Equal readings divide by zero elapsed time, which must give infinity and not a trap or a
    // made-up rate.
    const double rate = frame_rate(77, 77);
    EXPECT_TRUE(std::isinf(rate));
    char expected[32];
    // The expected text comes from the C library itself, so the test does not fix a spelling of
    // infinity.
    std::snprintf(expected, sizeof expected, "%.1f", static_cast<double>(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(result_text(rate), std::string("avg-FPS =  ") + expected + " FPS");
}

TEST(Format, OneDecimalLikePrintf) {
    EXPECT_EQ(format_number(2500.0f, 1), "2500.0");
    EXPECT_EQ(format_number(1500.015f, 1), "1500.0");
    EXPECT_EQ(format_number(0.25f, 1), "0.2");  // exactly halfway: printf's rounding
    EXPECT_EQ(format_number(12345.67f, 1), "12345.7");
    // 39 digits, the point and one decimal make 41 characters, so a large float must not be cut
    // short.
    EXPECT_EQ(format_number(3.4e38f, 1).size(), 41u);
}

}  // namespace
