import unittest

from bench import report


def row(key, label, program, emulated=False):
    return {"key": key, "label": label, "not_run": "", "emulated": emulated, "note": "",
            "statistics": {"program": {"median": program}, "pairs": {"complete": 0, "of": 1}}}


class Verdict(unittest.TestCase):
    def test_the_browsers_canvas_is_compared_with_the_window_systems_not_ranked_among_them(self):
        window_systems = [row("sway", "Wayland on sway", 100000.0), row("xvfb", "X11 on Xvfb", 80000.0),
                          row("wine32", "Win32 under Wine, 32-bit", 3000.0, emulated=True)]
        cases = [(150000.0, "1.50 times Wayland on sway's rate: faster than every window system here"),
                 (90000.0, "0.90 times Wayland on sway's rate: faster than 1 of the 2 window systems here"),
                 (50000.0, "0.50 times Wayland on sway's rate: faster than none of the window systems here")]
        for rate, compared in cases:
            with self.subTest(rate):
                said = report.verdict({"rows": window_systems + [row("web", "canvas 2D in Chromium", rate)]})
                self.assertIn("Wayland on sway drew these boxes fastest of the window systems", said)
                self.assertIn("the others reached, as a share of Wayland on sway's rate: X11 on Xvfb 0.80.", said)
                self.assertIn(f"In a web browser, canvas 2D in Chromium, boxbench drew them at {rate:,.0f} FPS, "
                              + compared, said)

    def test_a_floor_that_boxbench_beats_is_called_at_fault_and_no_other(self):
        cases = [([1.026, 1.059], "On Wayland on KDE (kwin) boxbench runs 2.6 to 5.9 % faster than its floor (its 95 % "
                                  "interval lies wholly above 1.0): a fault of its floor, which is then not the least "
                                  "client of the same calls, so the ratio there measures the floor, not boxbench."),
                 ([0.98, 1.01], "boxbench costs nothing measurable on Wayland on KDE (kwin): "),
                 ([0.95, 0.99], "On Wayland on KDE (kwin) boxbench falls short of its floor by 1.0 to 5.0 % (its 95 % "
                                "interval lies below 1.0 but reaches above 0.97).")]
        for interval, sentence in cases:
            with self.subTest(interval):
                kde = row("kde", "Wayland on KDE (kwin)", 220000.0)
                kde["statistics"]["pairs"].update(median=sum(interval) / 2, interval=interval)
                said = report.verdict({"rows": [kde]})
                self.assertIn(sentence, said)
                self.assertEqual("fault" in said, interval[0] > 1.0, said)


class ReadmeBlock(unittest.TestCase):
    def test_the_readme_has_the_table_and_two_sentences_and_leaves_the_rest_to_results_md(self):
        rows = [row("sway", "Wayland on sway", 100000.0), row("xvfb", "X11 on Xvfb", 80000.0),
                row("web", "canvas 2D in Chromium", 150000.0), row("kde", "Wayland on KDE", 60000.0)]
        for r, interval in zip(rows, ([0.97, 0.99], [0.99, 1.01], [0.98, 1.02], None)):
            r.update(label=r["label"], cases={}, instructions_per_frame={}, started="")
            r["statistics"]["floor"] = {"median": 1.0, "min": 1.0, "max": 1.0, "complete": 1}
            r["statistics"]["program"].update(min=1.0, max=1.0, complete=1)
            if interval:
                r["statistics"]["pairs"].update(median=sum(interval) / 2, interval=interval, stopped="narrow enough")
        results = {"measured": "2026-12-14 19:00 UTC", "minutes": 14.6, "rows": rows}
        block = report.readme_block(results, "bench/results.md")
        table = [line for line in block if line.startswith("|")]
        self.assertEqual(len(table), 2 + len(rows))
        prose = " ".join(line for line in block if line and not line.startswith("|"))
        self.assertIn("Wayland on sway drew the boxes fastest of the window systems here (100,000 FPS).", prose)
        self.assertIn("costs nothing measurable on 2 of the 3 rows with an interval (it includes 1.0) and falls "
                      "short on 1.", prose)
        self.assertIn("[bench/results.md](bench/results.md)", prose)
        self.assertIn("in 15 minutes", prose)
        # The long reading of every row stays in results.md.
        self.assertNotIn("as a share of", prose)
        self.assertLessEqual(prose.count(". "), 3)

    def test_the_readme_counts_the_floors_boxbench_beats_as_their_fault(self):
        cases = [(([1.02, 1.05], [0.98, 1.01]), ", and beats it on 1, a fault of that floor."),
                 (([1.02, 1.05], [1.01, 1.03]), ", and beats it on 2, a fault of those floors."),
                 (([0.97, 0.99], [0.98, 1.01]), "falls short on 1.")]
        for intervals, ending in cases:
            with self.subTest(intervals):
                rows = [row("kde", "Wayland on KDE", 60000.0), row("web", "canvas 2D in Chromium", 150000.0)]
                for r, interval in zip(rows, intervals):
                    r["statistics"]["pairs"].update(median=sum(interval) / 2, interval=interval)
                said = report.summary({"measured": "2026-12-14 19:00 UTC", "minutes": 14.6, "rows": rows})
                self.assertTrue(said.endswith(ending), said)


if __name__ == "__main__":
    unittest.main()
