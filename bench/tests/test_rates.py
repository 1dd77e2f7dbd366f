import copy
import json
import math
import os
import subprocess
import tempfile
import unittest

from bench import rates, web_row

HERE = os.path.dirname(os.path.abspath(__file__))
# A record boxbench wrote of one complete run on sway here.
RECORD = os.path.join(HERE, "record.json")
VALIDATE = os.path.join(HERE, "..", "..", "tests", "support", "validate-record")

STOPPED = ("boxbench: drawing stopped at frame 31337 of 50001: connection to the compositor lost; "
           "the rate above is not a measurement")
BOX_COPY = ("---------------------------\r\nBenchgmark-Ergebnis\r\n---------------------------\r\n"
            "avg-FPS =  119617.2 FPS\r\n---------------------------\r\nOK\r\n---------------------------\r\n")


class ResultLine(unittest.TestCase):
    def test_the_rate_is_read_wherever_the_program_shows_it(self):
        cases = [
            ("standard error", "avg-FPS =  119617.2 FPS\n", 119617.2),
            ("the box's copy", BOX_COPY, 119617.2),
            ("Wine's log of the box", 'trace:msgbox:MSGBOX_OnInit L"avg-FPS =  3660.9 FPS"\n', 3660.9),
            ("beside the failure count", "avg-FPS =  50.0 FPS\nboxbench: 1 X11 failure, the first: x\n", 50.0),
            ("an infinite rate", "avg-FPS =  inf FPS\n", math.inf),
            ("nothing", "boxbench: 2 Wayland failures, the first: x\n", None),
            ("a number without the line", "119617.2\n", None),
        ]
        for name, text, want in cases:
            with self.subTest(name):
                self.assertEqual(rates.result_rate(text), want)

    def test_a_floor_prints_its_rate_alone_on_a_line(self):
        cases = [("alone", "80775.4\n", 80775.4),
                 ("after other lines", "some words\n61.3\n", 61.3),
                 ("an error", "xlib_floor: cannot open display\n", None),
                 ("not the floor's form", "rate 80775.4\n", None),
                 ("empty", "", None)]
        for name, text, want in cases:
            with self.subTest(name):
                self.assertEqual(rates.floor_rate(text), want)


class Completeness(unittest.TestCase):
    def test_only_a_run_that_drew_everything_and_said_its_rate_is_complete(self):
        # (name, rate read, what the program said, exit code, what the driver saw,
        #  complete, the failure starts with)
        cases = [
            ("complete", 1000.0, ["avg-FPS =  1000.0 FPS"], 0, "", True, ""),
            # The bench ends a Wayland compositor under the box, so this line
            # comes with every complete Wayland run.
            ("complete with a failure count", 1000.0,
             ["avg-FPS =  1000.0 FPS\nboxbench: 1 Wayland failure, the first: connection to the compositor lost"],
             0, "", True, ""),
            ("stopped, on standard error", 1000.0, ["avg-FPS =  1000.0 FPS\n" + STOPPED], 0, "", False,
             "drawing stopped at frame 31337 of 50001: connection to the compositor lost"),
            ("stopped, in the box's copy", 1000.0, [BOX_COPY.replace("FPS\r\n", "FPS\r\n" + STOPPED + "\r\n", 1)],
             0, "", False, "drawing stopped at frame 31337"),
            ("stopped, in Wine's log of the box", 1000.0,
             ['trace:msgbox:MSGBOX_OnInit L"avg-FPS =  1000.0 FPS\\n' + STOPPED + '"'], 0, "", False,
             "drawing stopped at frame 31337"),
            ("stopped, said in another of the texts", 1000.0, ["avg-FPS =  1000.0 FPS", "", STOPPED], 0, "", False,
             "drawing stopped"),
            ("nothing drawn", 50000000.0, ["avg-FPS =  50000000.0 FPS\nboxbench: nothing was drawn: cannot open "
                                           "display \":999\""], 0, "", False, "drawing stopped at frame 0"),
            ("no rate", None, ["boxbench: 1 X11 failure"], 0, "", False, "it reported no rate"),
            ("an infinite rate", math.inf, ["avg-FPS =  inf FPS"], 0, "", False, "its rate inf"),
            ("a floor that failed", None, ["xlib_floor: cannot open display"], 1, "", False, "it exited with status 1"),
            ("killed at the deadline", 1000.0, ["avg-FPS =  1000.0 FPS"], None, "", False, "it did not end"),
            ("the server ended first", 1000.0, ["avg-FPS =  1000.0 FPS"], 0,
             "the compositor ended before the frames did", False, "the compositor ended"),
        ]
        for name, rate, texts, code, seen, complete, failure in cases:
            with self.subTest(name):
                got_rate, got_complete, got_failure = rates.judge(rate, texts, code, seen)
                self.assertEqual(got_complete, complete)
                self.assertTrue(got_failure.startswith(failure), got_failure)
                self.assertEqual(bool(got_failure), not complete)

    def test_the_stopped_line_is_taken_only_in_its_exact_form(self):
        self.assertEqual(rates.stopped(STOPPED), (31337, "connection to the compositor lost"))
        self.assertEqual(rates.stopped("boxbench: nothing was drawn: no display: DISPLAY is not set; the rate above "
                                       "is not a measurement\nboxbench: 1 X11 failure, the first: no display"),
                         (0, "no display: DISPLAY is not set"))
        reason_with_semicolons = STOPPED.replace("connection to the compositor lost", "a; b")
        self.assertEqual(rates.stopped("x " + reason_with_semicolons + " y"), (31337, "a; b"))
        for other in (STOPPED.replace("of 50001", "of 50000"), STOPPED.replace("; the rate above", ""),
                      "drawing stopped at frame 12"):
            with self.subTest(other):
                self.assertIsNone(rates.stopped(other))


class WebPage(unittest.TestCase):
    def test_a_page_run_counts_only_when_the_page_showed_its_rate_in_the_tab_asked_for(self):
        shown = {"texts": ["avg-FPS =  141242.9 FPS", "", ""], "hidden": False}
        # (name, what the page said (its box, status and result lines) or None,
        #  hidden asked for, what the driver saw, complete, the failure starts with)
        cases = [
            ("boxbench's box", shown, False, "", True, ""),
            ("the floor's result line", {"texts": ["", "", "avg-FPS =  76103.5 FPS"], "hidden": False}, False, "",
             True, ""),
            ("hidden, as asked", dict(shown, hidden=True), True, "", True, ""),
            ("shown, but asked hidden", shown, True, "", False, "the tab was shown, not hidden"),
            ("hidden, but asked shown", dict(shown, hidden=True), False, "", False, "the tab was hidden, not shown"),
            ("the box takes the rate back", {"texts": ["avg-FPS =  141242.9 FPS\n" + STOPPED, "", ""],
                                             "hidden": False}, False, "", False, "drawing stopped at frame 31337"),
            ("nothing drawn, on the status line",
             {"texts": ["", "boxbench: nothing was drawn: the browser gives the canvas no 2D context", ""],
              "hidden": False}, False, "", False, "drawing stopped at frame 0 of 50001: the browser gives"),
            ("could not start", {"texts": ["", "boxbench could not start: RuntimeError", ""], "hidden": False},
             False, "", False, "it reported no rate"),
            ("an infinite rate", {"texts": ["avg-FPS =  inf FPS", "", ""], "hidden": False}, False, "", False,
             "its rate inf"),
            ("said nothing in time", None, False, "its page said nothing within 120 s", False,
             "its page said nothing"),
            ("the browser ended", shown, False, "the browser ended before the run did", False, "the browser ended"),
        ]
        for name, said, hidden, seen, complete, failure in cases:
            with self.subTest(name):
                rate, got_complete, got_failure, _ = web_row.judge_page(said, hidden, seen)
                self.assertEqual(got_complete, complete, got_failure)
                self.assertTrue(got_failure.startswith(failure), got_failure)
                if complete:
                    self.assertGreater(rate, 0)



def stopped_record():
    """The record of a run that lost its compositor at frame 31337."""
    with open(RECORD) as f:
        record = json.load(f)
    stopped = copy.deepcopy(record)
    stopped["runs"][0].update(complete=False, frames_drawn=31337, stop_frame=31337,
                              reason="connection to the compositor lost")
    stopped["summary"].update(complete_runs=0, median=None, lowest=None, highest=None)
    return stopped


class Record(unittest.TestCase):
    def test_boxbench_s_record_says_the_rate_and_whether_the_run_was_complete(self):
        with open(RECORD) as f:
            complete = json.load(f)
        rate = complete["runs"][0]["rate"]
        # 0.1 s by the nanoseconds, whatever the ticks say.
        timed = copy.deepcopy(complete)
        timed["runs"][0]["elapsed_ns"] = 100000000
        stopped = "drawing stopped at frame 31337 of 50001: connection to the compositor lost"
        cases = [("complete", complete, 0, "", (rate, True, "")),
                 ("complete, with its nanoseconds", timed, 0, "", (500000.0, True, "")),
                 ("stopped, exit status 3", stopped_record(), 3, "", (rate, False, stopped)),
                 ("complete, but the server went first", complete, 0, "the server ended before the run did",
                  (rate, False, "the server ended before the run did")),
                 ("complete, killed", complete, None, "", (rate, False, "it did not end by itself and was killed"))]
        with tempfile.TemporaryDirectory() as folder:
            for name, record, exit_code, seen, want in cases:
                with self.subTest(name):
                    path = os.path.join(folder, "record.json")
                    with open(path, "w") as f:
                        json.dump(record, f)
                    checked = subprocess.run([VALIDATE, path], capture_output=True, text=True, timeout=60)
                    self.assertEqual(checked.returncode, 0, checked.stderr)
                    self.assertEqual(rates.judge_record(path, exit_code, seen), want)
            rate, complete_, failure = rates.judge_record(os.path.join(folder, "none.json"))
            self.assertEqual((rate, complete_), (None, False))
            self.assertIn("its record could not be read", failure)


if __name__ == "__main__":
    unittest.main()
