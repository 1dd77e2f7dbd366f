import random
import statistics
import unittest

from bench import stats


def skewed(draw):
    """Most runs near 1.0, some pushed far down: the shape of real rates."""
    return draw.gauss(1.0, 0.02) if draw.random() < 0.7 else draw.gauss(0.7, 0.05)


class Interval(unittest.TestCase):
    def test_it_covers_the_true_median_about_95_times_in_100(self):
        draw = random.Random(1)
        true_median = statistics.median(skewed(draw) for _ in range(200000))
        trials, covered = 300, 0
        for trial in range(trials):
            sample = [skewed(draw) for _ in range(12)]
            low, high = stats.bootstrap_interval(sample, resamples=1000, seed=trial)
            covered += low <= true_median <= high
        # Percentile intervals of a median from 12 values run a little wide
        # or narrow; anything from 88 to 99 % is the method working.
        self.assertGreaterEqual(covered / trials, 0.88)
        self.assertLessEqual(covered / trials, 0.99)

    def test_it_lies_around_the_median_and_narrows_with_more_pairs(self):
        draw = random.Random(2)
        few = [skewed(draw) for _ in range(8)]
        many = few + [skewed(draw) for _ in range(56)]
        for values in (few, many):
            low, high = stats.bootstrap_interval(values)
            self.assertLessEqual(low, statistics.median(values))
            self.assertGreaterEqual(high, statistics.median(values))
            self.assertGreaterEqual(low, min(values))
            self.assertLessEqual(high, max(values))
        self.assertLess(width(stats.bootstrap_interval(many)), width(stats.bootstrap_interval(few)))

    def test_the_same_pairs_give_the_same_interval(self):
        # Few draws of many values: an unseeded bootstrap would differ.
        values = [0.8 + i / 100 for i in range(40)]
        self.assertEqual(stats.bootstrap_interval(values, resamples=50),
                         stats.bootstrap_interval(list(values), resamples=50))
        self.assertEqual(stats.bootstrap_interval([0.9] * 6), (0.9, 0.9))


def width(interval):
    return interval[1] - interval[0]


def runs_of(pairs, program, floor, failed=()):
    runs = []
    for index in range(1, pairs + 1):
        for case, rate in (("program", program), ("floor", floor)):
            runs.append({"case": case, "block": "pairs", "index": index, "rate": rate,
                         "complete": (case, index) not in failed})
    return runs


class RowStatistics(unittest.TestCase):
    def test_a_row_with_enough_complete_pairs_has_a_ratio_and_its_interval(self):
        row = {"cases": {"program": [], "floor": [], "sync": []},
               "runs": runs_of(6, 90.0, 100.0, failed={("floor", 3)}) +
               [{"case": "sync", "block": "extras", "index": 1, "rate": 25.0, "complete": True}]}
        s = stats.row_statistics(row)
        self.assertEqual(s["pairs"]["complete"], 5)
        self.assertEqual(s["pairs"]["of"], 6)
        self.assertAlmostEqual(s["pairs"]["median"], 0.9)
        self.assertEqual(len(s["pairs"]["interval"]), 2)
        self.assertEqual((s["program"]["complete"], s["program"]["runs"]), (6, 6))
        self.assertEqual((s["floor"]["complete"], s["floor"]["runs"]), (5, 6))
        self.assertAlmostEqual(s["sync"]["against_floor"], 0.25)

    def test_a_row_with_too_few_complete_pairs_says_so_instead_of_a_ratio(self):
        failed = {("program", 1), ("program", 2)}
        s = stats.row_statistics({"cases": {"program": [], "floor": []}, "runs": runs_of(6, 90.0, 100.0, failed)})
        self.assertNotIn("median", s["pairs"])
        self.assertNotIn("interval", s["pairs"])
        self.assertIn("only 4 of 6 pairs complete", s["pairs"]["too_few"])

    def test_shares_of_the_limit(self):
        rows = [{"key": "memory", "not_run": "", "statistics": {"memory": {"median": 200.0}}},
                {"key": "xvfb", "not_run": "", "statistics": {"program": {"median": 50.0}}}]
        stats.add_shares_of_limit(rows)
        self.assertAlmostEqual(rows[1]["statistics"]["share_of_limit"], 0.25)


class Reading(unittest.TestCase):
    def test_what_an_interval_lets_one_say(self):
        cases = [((0.98, 1.01), "none", "costs nothing measurable"),
                 ((0.90, 0.95), "short", "falls short of its floor by 5.0 to 10.0 %"),
                 ((0.95, 0.99), "slight", "falls short of its floor by 1.0 to 5.0 %"),
                 ((1.02, 1.05), "faster", "runs 2.0 to 5.0 % faster than its floor")]
        for interval, kind, text in cases:
            with self.subTest(interval):
                self.assertEqual(stats.reading(interval), (kind, text))


if __name__ == "__main__":
    unittest.main()
