import types
import unittest
from unittest import mock

from bench import rows, schedule


def run(case, index, rate, complete=True, block="pairs"):
    return {"case": case, "index": index, "rate": rate, "complete": complete, "block": block}


class Order(unittest.TestCase):
    def test_pairs_go_a_b_b_a_and_each_pair_is_two_neighbouring_runs(self):
        order = schedule.pair_block(4)
        self.assertEqual([case for _, case in order],
                         ["program", "floor", "floor", "program", "program", "floor", "floor", "program"])
        self.assertEqual([index for index, _ in order], [1, 1, 2, 2, 3, 3, 4, 4])

    def test_extra_cases_take_turns_in_a_block_of_their_own(self):
        order = schedule.extra_block(["unflushed", "sync"], 3)
        self.assertEqual(order, [(1, "unflushed"), (1, "sync"), (2, "sync"), (2, "unflushed"),
                                 (3, "unflushed"), (3, "sync")])
        self.assertNotIn("program", [c for _, c in order])
        self.assertEqual(schedule.extra_block([], 4), [])


class Pairing(unittest.TestCase):
    def test_a_ratio_comes_only_from_the_two_complete_runs_of_one_pair(self):
        runs = [
            run("program", 1, 90.0), run("floor", 1, 100.0),
            run("floor", 2, 100.0), run("program", 2, 50.0, complete=False),  # a failed run: the pair goes
            run("program", 3, 80.0), run("floor", 3, None, complete=False),
            run("floor", 4, 200.0), run("program", 4, 190.0),
            run("program", 5, 70.0),  # its floor never ran
            run("floor", 1, 10.0, block="extras"), run("program", 6, 99.0, block="extras"),
        ]
        self.assertEqual(schedule.paired_ratios(runs), [0.9, 0.95])

    def test_pairs_come_in_order_of_their_index_whatever_the_order_of_the_runs(self):
        runs = [run("floor", 2, 100.0), run("program", 1, 50.0), run("program", 2, 80.0), run("floor", 1, 100.0)]
        self.assertEqual(schedule.paired_ratios(runs), [0.5, 0.8])


class TimeShares(unittest.TestCase):
    def test_the_rows_still_to_come_share_what_is_left_of_the_time(self):
        # 32-bit Wine's share is kept whole, as what else a row takes.
        keys = ["xvfb", "wine32", "web"]
        self.assertFalse(rows.STOPPING["wine32"].scaled)
        shares = rows.STOPPING["xvfb"].seconds + rows.STOPPING["web"].seconds
        other = sum(rows.OTHER_SECONDS[k] for k in keys) + rows.STOPPING["wine32"].seconds
        cases = [(other + 2 * shares, 1.0),  # time to spare: full shares, never more
                 (other + shares / 2, 0.5),
                 (other / 2, 0.0)]  # behind already: no more than the first pair each
        for left, scale in cases:
            with self.subTest(left=left):
                self.assertAlmostEqual(rows.share_of_time_left(keys, left), scale)


    def test_gnome_s_row_is_timed_alone_and_never_takes_the_time_of_the_rows_after_it(self):
        keys = [key for key, *_ in rows.ROWS]
        later = keys[keys.index("gnome") + 1:]
        cases = [(15 * 60 - rows.planned_seconds(later), False),  # a full run with nothing spent before it
                 (15 * 60, True),  # make bench ROWS=gnome
                 (None, True)]  # no limit
        for seconds, timed in cases:
            with self.subTest(seconds=seconds), mock.patch.object(rows.shutil, "which", return_value="mutter"), \
                    mock.patch.object(rows, "measure_wayland") as measure:
                row = rows.Row("gnome", "", "")
                rows.row_gnome(row, types.SimpleNamespace(seconds_for_row=seconds))
                self.assertEqual(measure.called, timed)
                self.assertEqual(bool(row.not_run), not timed)

    def test_a_row_s_share_scaled_kept_whole_or_unlimited(self):
        xvfb, wine32 = rows.STOPPING["xvfb"].seconds, rows.STOPPING["wine32"].seconds
        cases = [(0.5, "xvfb", round(xvfb / 2)),
                 (0.0, "xvfb", 1),  # out of time: its first pair only
                 (0.0, "wine32", wine32),  # kept whole
                 (None, "xvfb", 0)]  # no limit
        for budget, key, seconds in cases:
            with self.subTest(budget=budget, key=key):
                opts = types.SimpleNamespace(budget=budget, most_pairs=0)
                self.assertEqual(rows.row_stopping(key, opts).seconds, seconds)
        opts = types.SimpleNamespace(budget=None, most_pairs=2)
        self.assertEqual((rows.row_stopping("xvfb", opts).least, rows.row_stopping("xvfb", opts).most), (2, 2))


if __name__ == "__main__":
    unittest.main()
