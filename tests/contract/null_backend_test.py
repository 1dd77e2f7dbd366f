#!/usr/bin/python3
"""A sixth backend runs the whole program with no edit outside its table:
null_backend (null_backend.cpp, do-nothing operations) makes complete runs
with the run's own options, exit status, result lines and record; the
record says what the backend has, and compare, report and the bench read
it by that, not by its name. Once as a backend that has a screen and a
window manager, once as one that shows nothing.

usage: null_backend_test.py NULL_BACKEND BOXBENCH     (registered in CTest)
"""

import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE))
from bench import rates  # noqa: E402

RESULT = "avg-FPS =  50000.0 FPS"


def filter_choices(page, key):
    """The values the report page's filter of `key` offers, "any" aside."""
    form = re.search(rf'<label>{re.escape(key)} <select data-key="[0-9]+">(.*?)</select>', page)
    return re.findall(r'<option value="[0-9]+">([^<]*)</option>', form.group(1)) if form else None
SECONDS = 60


class SixthBackend(unittest.TestCase):
    program = boxbench = None

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def run_program(self, argv, shows=True):
        env = dict(os.environ, NULL_BACKEND_SHOWS="yes" if shows else "no")
        return subprocess.run(argv, capture_output=True, text=True, timeout=SECONDS, env=env, cwd=self.folder.name)

    def recorded(self, name, shows):
        done = self.run_program([self.program, "--print", "--runs", "2", "--json", self.path(name)], shows)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, rf"\A{RESULT}\n{RESULT}\nmedian: {RESULT}; 2 runs, .*\n\Z")
        with open(self.path(name)) as f:
            return json.load(f)

    def test_the_run_gives_its_result_and_a_record_of_what_the_backend_has(self):
        for shows in (True, False):
            with self.subTest(shows=shows):
                record = self.recorded("record.json", shows)
                self.assertEqual(record["program"]["build"], "null")
                self.assertEqual([record["program"][k] for k in ("has_box", "has_screen", "has_window_manager")],
                                 [False, shows, shows])
                self.assertEqual(record["conditions"]["window_system"], {"name": "nothing", "drawn_by": "nobody"})
                self.assertEqual([(r["complete"], r["frames_drawn"]) for r in record["runs"]], [(True, 50001)] * 2)

    def test_without_options_the_result_goes_where_a_box_would_have_shown_it(self):
        done = self.run_program([self.program])
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", RESULT + "\n"))

    def test_compare_report_and_the_bench_read_it_by_what_it_has(self):
        self.recorded("shows.json", True)
        self.recorded("hidden.json", False)
        compared = self.run_program([self.boxbench, "compare", "shows.json", "hidden.json"])
        self.assertEqual(compared.returncode, 0, compared.stderr)
        rows = [line.split() for line in compared.stdout.splitlines()[1:3]]
        self.assertEqual([row[:3] for row in rows], [["shows.json", "nothing", "50000.0"],
                                                     ["hidden.json", "nothing", "50000.0"]])

        reported = self.run_program([self.boxbench, "report", "shows.json", "hidden.json", "--html", "page.html",
                                     "--csv", "table.csv"])
        self.assertEqual(reported.returncode, 0, reported.stderr)
        with open(self.path("table.csv"), newline="") as f:
            configurations = {row["record"]: row["configuration"] for row in csv.DictReader(io.StringIO(f.read()))}
        self.assertEqual(configurations, {"shows.json": "nothing", "hidden.json": "nothing"})
        # The page's filters: what the backend has is unknown, what it has not does not apply.
        with open(self.path("page.html")) as f:
            page = f.read()
        for key in ("server or compositor", "its version", "window manager"):
            with self.subTest(key=key):
                self.assertEqual(filter_choices(page, key), ["-", "unknown"])

        self.assertEqual(rates.judge_record(self.path("shows.json")), (50000.0, True, ""))


if __name__ == "__main__":
    SixthBackend.program, SixthBackend.boxbench = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
