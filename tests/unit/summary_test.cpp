// The summary of several runs: the median, and an interval for it that the
// runs can back, chosen from their order statistics by the binomial
// distribution (ranks and coverages from an independent computation).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/summary.h"

namespace {

struct Rank {
    int runs;
    int k;            // the interval is the k-th lowest to the k-th highest; 0: none
    double coverage;  // what it gives
};

TEST(MedianInterval, TheWidestPairBelowFivePercentOfMisses) {
    for (const Rank& r : {Rank{1, 0, 0}, Rank{5, 0, 0}, Rank{6, 1, 0.96875}, Rank{8, 1, 0.9921875},
                          Rank{9, 2, 0.9609375}, Rank{10, 2, 0.978515625}, Rank{20, 6, 0.9586105346679688},
                          Rank{100, 40, 0.9647997997822952}}) {
        EXPECT_EQ(median_interval_rank(r.runs), r.k) << r.runs << " runs";
        if (r.k > 0) {
            EXPECT_NEAR(median_interval_coverage(r.runs, r.k), r.coverage, 1e-12) << r.runs << " runs";
        }
    }
}

TEST(Summary, TheMedianAndIntervalOfTheCompleteRunsOnly) {
    // Ten complete runs in no order, and a marked one far below them.
    std::vector<RunRate> runs;
    for (double rate : {107.0, 101.0, 109.0, 103.0, 105.0, 110.0, 102.0, 104.0, 108.0, 106.0}) runs.push_back({rate, true});
    runs.push_back({1.0, false});
    const Summary s = summarize(runs);
    EXPECT_EQ(s.runs, 11);
    EXPECT_EQ(s.complete_runs, 10);
    EXPECT_TRUE(s.over_complete_runs);
    EXPECT_EQ(s.median, 105.5);  // between the 5th and 6th of ten
    EXPECT_EQ(s.lowest, 101.0);
    EXPECT_EQ(s.highest, 110.0);
    ASSERT_TRUE(s.interval);
    EXPECT_EQ(s.interval->low, 102.0);  // the 2nd lowest and 2nd highest of ten
    EXPECT_EQ(s.interval->high, 109.0);
    EXPECT_EQ(summary_line(s),
              "11 runs (10 complete), lowest 101.0, highest 110.0 FPS; 95 % interval of the median: 102.0 to 109.0 FPS");
}

// The confidence the record's interval claims is that of the pair the
// summary chose. Worked out by hand from 1 - 2 P(Binomial(n, 1/2) <= k - 1),
// with P(Binomial(n, 1/2) <= j) = (C(n, 0) + ... + C(n, j)) / 2^n:
//    6 runs: k = 1, 1 - 2 * 1/64 = 0.96875
//    8 runs: k = 1, 1 - 2 * 1/256 = 0.9921875 (k = 2: 1 - 2 * 9/256 = 0.9296875)
//   10 runs: k = 2, 1 - 2 * 11/1024 = 0.978515625 (k = 3: 1 - 2 * 56/1024 = 0.890625)
//   20 runs: k = 6, 1 - 2 * (1 + 20 + 190 + 1140 + 4845 + 15504)/2^20 = 1 - 43400/1048576
//            = 0.958610534667968750 (k = 7 adds 38760: 0.8846...)
TEST(Summary, TheIntervalClaimsTheConfidenceOfItsPair) {
    for (const Rank& r : {Rank{6, 1, 0.96875}, Rank{8, 1, 0.9921875}, Rank{10, 2, 0.978515625},
                          Rank{20, 6, 0.95861053466796875}}) {
        SCOPED_TRACE(std::to_string(r.runs) + " runs");
        // Rates 101, 102, ... given from the highest down: the k-th lowest
        // is 100 + k, the k-th highest 101 + runs - k.
        std::vector<RunRate> runs;
        for (int i = r.runs; i >= 1; --i) runs.push_back({100.0 + i, true});
        const Summary s = summarize(runs);
        ASSERT_TRUE(s.interval);
        EXPECT_EQ(s.interval->low, 100.0 + r.k);
        EXPECT_EQ(s.interval->high, 101.0 + r.runs - r.k);
        EXPECT_NEAR(s.interval->confidence, r.coverage, 1e-12);
    }
}

TEST(Summary, NoIntervalTheRunsCannotBack) {
    const Summary few = summarize({{3.0, true}, {1.0, true}, {2.0, true}});
    EXPECT_EQ(few.median, 2.0);
    EXPECT_FALSE(few.interval);
    EXPECT_EQ(few.interval_note, "it takes 6 complete runs or more");

    // None complete: the rates are summed up all the same, the marks say
    // what they are worth, and no interval is claimed.
    const Summary marked = summarize({{5.0, false}, {7.0, false}, {1.0, false}, {2.0, false}, {3.0, false},
                                      {4.0, false}, {6.0, false}});
    EXPECT_FALSE(marked.over_complete_runs);
    EXPECT_EQ(marked.median, 4.0);
    EXPECT_FALSE(marked.interval);
    EXPECT_EQ(marked.interval_note, "no run was complete");
}

}  // namespace
