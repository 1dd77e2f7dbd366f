import random
import statistics
import unittest

from bench import stats, stopping


def skewed(draw):
    """Most runs near 1.0, some pushed far down: the shape of real rates."""
    return draw.gauss(1.0, 0.02) if draw.random() < 0.7 else draw.gauss(0.7, 0.05)


def mixture(share, near, far):
    """A draw of ratios mixed from two normal spreads, (mean, deviation),
    the first with the chance `share`, and its true median."""
    first, second = statistics.NormalDist(*near), statistics.NormalDist(*far)
    low, high = -10.0, 10.0
    for _ in range(100):
        middle = (low + high) / 2
        if share * first.cdf(middle) + (1 - share) * second.cdf(middle) < 0.5:
            low = middle
        else:
            high = middle
    return (lambda draw: draw.gauss(*near) if draw.random() < share else draw.gauss(*far)), low


def stopped_interval(draw_ratio, draw, bounds):
    """A row's pairs, drawn one at a time until the row stops; the interval
    it then reports."""
    ratios = []
    while not stopping.reason_to_stop(bounds, ratios, len(ratios), 0, 0):
        ratios.append(draw_ratio(draw))
    return stats.median_interval(ratios, least=bounds.least, most=bounds.most)


class Interval(unittest.TestCase):
    def test_the_chance_of_missing_at_any_look_is_at_most_5_in_100(self):
        for least, most in ((8, 24), (6, 8), (6, 12), (8, 30)):
            with self.subTest(least=least, most=most):
                indices = stats.look_indices(least, most)
                self.assertLessEqual(stats.chance_of_any_miss(indices), 0.05)
                self.assertGreater(stats.chance_of_any_miss(indices), 0.03)
                self.assertEqual(sorted(indices), list(range(least, most + 1)))
        # An interval of 95 % at each of those looks would miss at one of
        # them more often than that: the reason for choosing them together.
        each = {n: stats.order_index(n, 0.05) for n in range(8, 25)}
        self.assertGreater(stats.chance_of_any_miss(each), 0.06)
        # One look alone: the 3rd lowest to the 3rd highest of 12 miss with
        # twice the chance of at most 2 heads in 12 tosses, 158 in 4096.
        self.assertEqual(stats.order_index(12, 0.05), 3)
        self.assertAlmostEqual(stats.chance_of_any_miss({12: 3}), 158 / 4096)

    def test_rows_that_stop_when_narrow_cover_the_true_median_95_times_in_100(self):
        # Synthetic pairs of the shapes real rows have: most near one ratio,
        # some pushed down; every pair a spread normal about 0.97; a quiet
        # row whose interval narrows early. Each row stops as the bench's
        # do, at ±2 % or its most pairs; what it then reports must cover
        # the true median in at least 95 of 100 rows. The draws are seeded,
        # so the counts are the same on every machine; intervals of 95 % at
        # each look cover some 94 in 100 of the spread rows here.
        shapes = {"pushed down": mixture(0.7, (1.0, 0.02), (0.7, 0.05)),
                  "spread": mixture(1.0, (0.97, 0.03), (0.0, 1.0)),
                  "quiet": mixture(0.9, (0.98, 0.01), (0.9, 0.05))}
        draw = random.Random(5)
        for name, (draw_ratio, true_median) in shapes.items():
            for bounds in (stopping.Stopping(least=8, most=24), stopping.Stopping(least=6, most=8)):
                with self.subTest(name, least=bounds.least, most=bounds.most):
                    trials, covered = 3000 if bounds.most > 8 else 1000, 0
                    for _ in range(trials):
                        low, high = stopped_interval(draw_ratio, draw, bounds)
                        covered += low <= true_median <= high
                    self.assertGreaterEqual(covered / trials, 0.95)
                    # Its ends are two of the ratios, so it runs a little
                    # wide, never near always.
                    self.assertLessEqual(covered / trials, 0.995)

    def test_it_lies_around_the_median_and_narrows_with_more_pairs(self):
        draw = random.Random(2)
        few = [skewed(draw) for _ in range(8)]
        many = few + [skewed(draw) for _ in range(16)]
        for values in (few, many):
            low, high = stats.median_interval(values, least=8, most=24)
            self.assertLessEqual(low, statistics.median(values))
            self.assertGreaterEqual(high, statistics.median(values))
        self.assertEqual(stats.median_interval(few, least=8, most=24), (min(few), max(few)))
        self.assertLess(width(stats.median_interval(many, least=8, most=24)), width((min(few), max(few))))
        self.assertIsNone(stats.median_interval(few[:7], least=8, most=24))


class Stopping(unittest.TestCase):
    def test_why_a_row_stops(self):
        bounds = stopping.Stopping(least=8, most=12, seconds=100, target=0.02)
        agreeing, scattered = [1.0 + i / 1000 for i in range(8)], [0.8 + i / 20 for i in range(8)]
        cases = [(agreeing, 8, 10, 5, stopping.NARROW),
                 (agreeing[:7], 7, 10, 5, ""),  # before the least pairs, never narrow
                 (scattered, 8, 10, 5, ""),
                 (scattered, 8, 90, 11, stopping.TIME),  # the next pair would overrun the share
                 (scattered + scattered[:4], 12, 10, 5, stopping.MOST),
                 (scattered[:6], 12, 10, 5, stopping.MOST)]  # failed pairs count as taken
        for ratios, taken, spent, last, reason in cases:
            with self.subTest(taken=taken, spent=spent, reason=reason):
                self.assertEqual(stopping.reason_to_stop(bounds, ratios, taken, spent, last), reason)
        self.assertEqual(stopping.reason_to_stop(stopping.Stopping(most=12), scattered, 8, 10000, 100), "")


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
        row = {"cases": {"program": [], "floor": [], "sync": []}, "stopping": {"least": 6, "most": 8},
               "runs": runs_of(7, 90.0, 100.0, failed={("floor", 3)}) +
               [{"case": "sync", "block": "extras", "index": 1, "rate": 25.0, "complete": True}]}
        s = stats.row_statistics(row)
        self.assertEqual(s["pairs"]["complete"], 6)
        self.assertEqual(s["pairs"]["of"], 7)
        self.assertAlmostEqual(s["pairs"]["median"], 0.9)
        self.assertEqual(len(s["pairs"]["interval"]), 2)
        self.assertEqual((s["program"]["complete"], s["program"]["runs"]), (7, 7))
        self.assertEqual((s["floor"]["complete"], s["floor"]["runs"]), (6, 7))
        self.assertAlmostEqual(s["sync"]["against_floor"], 0.25)

    def test_a_row_with_too_few_complete_pairs_says_so_instead_of_a_ratio(self):
        failed = {("program", 1), ("program", 2)}
        s = stats.row_statistics({"cases": {"program": [], "floor": []}, "runs": runs_of(6, 90.0, 100.0, failed),
                                  "stopping": {"least": 6, "most": 8}})
        self.assertNotIn("median", s["pairs"])
        self.assertNotIn("interval", s["pairs"])
        self.assertIn("only 4 of 6 pairs complete (at least 6 needed)", s["pairs"]["too_few"])

    def test_shares_of_the_limit(self):
        # The limit is the memory row's floor, bench/pixman_limit; older
        # results had it as the row's only case.
        for limit in ({"floor": {"median": 200.0}, "program": {"median": 198.0}}, {"memory": {"median": 200.0}}):
            with self.subTest(list(limit)):
                rows = [{"key": "memory", "not_run": "", "statistics": limit},
                        {"key": "xvfb", "not_run": "", "statistics": {"program": {"median": 50.0}}}]
                stats.add_shares_of_limit(rows)
                self.assertAlmostEqual(rows[1]["statistics"]["share_of_limit"], 0.25)
        # A row that says it is the limit is taken by that, whatever its key;
        # one that says it is not, is not.
        rows = [{"key": "memory", "limit": False, "not_run": "", "statistics": {"floor": {"median": 400.0}}},
                {"key": "ceiling", "limit": True, "not_run": "", "statistics": {"floor": {"median": 200.0}}},
                {"key": "xvfb", "limit": False, "not_run": "", "statistics": {"program": {"median": 50.0}}}]
        stats.add_shares_of_limit(rows)
        self.assertAlmostEqual(rows[2]["statistics"]["share_of_limit"], 0.25)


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
