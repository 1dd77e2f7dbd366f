// The generator and the draw order together fix every box of the run.
#include <gtest/gtest.h>

#include "workload/workload.h"
#include "workload/ranrot.h"
#include "tests/support/boxes.h"

namespace {

struct FrameCase {
    int frame;
    Box box;
};

// The boxes are computed once for the whole suite and shared by its tests through a static
// pointer, so a test must only read them: a change made by one would show up in the next.
class RunBoxes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { boxes = new std::vector<Box>(run_boxes()); }
    static void TearDownTestSuite() { delete boxes; }
    static std::vector<Box>* boxes;
};
std::vector<Box>* RunBoxes::boxes = nullptr;

TEST_F(RunBoxes, KnownFramesDrawTheirBoxes) {
    const FrameCase cases[] = {
        {0, {276, 558, 315, 79, 59, 53, 254}},
        {1, {928, 341, 245, 106, 89, 187, 211}},
        {2, {925, 689, 154, 262, 131, 28, 144}},
        {50000, {454, 531, 203, 84, 191, 214, 52}},
    };
    // This has to stop the test on failure, because the last case reads index 50000 and operator[]
    // does not check its range. Frames 0 to 50000 inclusive make 50001 boxes.
    ASSERT_EQ(boxes->size(), 50001u);
    for (const FrameCase& c : cases) {
        const Box& b = (*boxes)[static_cast<std::size_t>(c.frame)];
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        EXPECT_EQ(b.x, c.box.x);
        EXPECT_EQ(b.y, c.box.y);
        EXPECT_EQ(b.width, c.box.width);
        EXPECT_EQ(b.height, c.box.height);
        EXPECT_EQ(b.red, c.box.red);
        EXPECT_EQ(b.green, c.box.green);
        EXPECT_EQ(b.blue, c.box.blue);
    }
}

TEST_F(RunBoxes, InclusiveBoundsReachEveryEdge) {
    int zero_wide = 0, zero_high = 0, at_right = 0, at_bottom = 0, one_by_one = 0, black = 0;
    int max_right = 0, max_bottom = 0;
    for (const Box& b : *boxes) {
        // Each comparison adds 0 or 1, so the sums count boxes over the whole run.
        zero_wide += b.width == 0;
        zero_high += b.height == 0;
        at_right += b.x == 1000;
        at_bottom += b.y == 700;
        one_by_one += b.width == 1 && b.height == 1;
        black += b.red == 0 && b.green == 0 && b.blue == 0;
        max_right = std::max(max_right, b.x + b.width);
        max_bottom = std::max(max_bottom, b.y + b.height);
        ASSERT_TRUE(b.red >= 0 && b.red <= 255 && b.green >= 0 && b.green <= 255 && b.blue >= 0 && b.blue <= 255);
    }
    // Exact counts pin the sequence as well as the bounds: a draw added, dropped or moved would
    // shift them even if every box stayed in range.
    EXPECT_EQ(zero_wide, 132);
    EXPECT_EQ(zero_high, 109);
    EXPECT_EQ(at_right, 54);
    EXPECT_EQ(at_bottom, 59);
    EXPECT_EQ(one_by_one, 0);
    EXPECT_EQ(black, 0);
    // Boxes may reach past x = 1000, since the left edge itself can be 1000, but by no more than
    // 400. Below, the bottom edge likewise may pass 700 by at most 400.
    EXPECT_GT(max_right, 1000);
    EXPECT_LE(max_right, 1400);
    EXPECT_GT(max_bottom, 700);
    EXPECT_LE(max_bottom, 1100);
}

TEST(Generator, ReseedingRepeatsTheSequence) {
    seed_random(250);
    std::int32_t first[64];
    for (auto& v : first) v = draw_random(1000);
    // Another seed and a draw move the state elsewhere, so the values can only repeat because
    // seeding with 250 again restores everything the sequence depends on.
    seed_random(7);
    draw_random(1000);
    seed_random(250);
    for (std::int32_t v : first) EXPECT_EQ(draw_random(1000), v);
}

TEST(Generator, DrawsStayWithinInclusiveBounds) {
    // Bound 0 always gives 0; the largest bound still reaches its ends.
    Ranrot g;
    ranrot_seed(g, 250);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(ranrot_draw(g, 0), 0);
    // A bound of 3 allows four values, 0 to 3. With 20000 draws both ends should turn up, and the
    // flags stay set once they have.
    bool saw_top = false, saw_zero = false;
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t v = ranrot_draw(g, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        saw_top |= v == 3;
        saw_zero |= v == 0;
    }
    EXPECT_TRUE(saw_top && saw_zero);
}

TEST(Colour, RedSitsInTheLowByte) {
    // The three parts all differ, so swapping any two would fail: 59 + 13568 + 16646144 =
    // 16659771, which is 0xfe353b, with blue in the high byte.
    EXPECT_EQ(workload::compose_colour(59, 53, 254), 59u + 256u * 53u + 65536u * 254u);
    EXPECT_EQ(workload::compose_colour(255, 0, 0), 0x0000ffu);
    EXPECT_EQ(workload::compose_colour(0, 0, 255), 0xff0000u);
    EXPECT_EQ(workload::compose_colour(255, 255, 255), 0xffffffu);
}

}  // namespace
