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


if __name__ == "__main__":
    unittest.main()
