"""The driver end to end, on real servers, with a reduced run: two X11 rows
whose runs must all be complete and pinned (on Xvfb, and through the
Xwayland GNOME's compositor starts, found by the bench with its authority
file), and one Wayland row whose first boxbench run has its compositor
stopped (SIGSTOP) during the frames and then killed, which must be reported
as failed and left out. Each row leaves one valid record of boxbench's
runs, and one of its floor's, with every run's rate. Beside it, the
Wayland floor alone on weston, its requests read from libwayland's debug
log: it waits for the screen once, before its first reading, as boxbench
does.

Needs the native build (BOXBENCH_BUILD, set by CTest), Xvfb, openbox,
mutter and weston: python3 -m unittest bench.tests.real_servers
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from bench import rates, servers

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("BOXBENCH_BUILD", "")


@unittest.skipUnless(BUILD, "BOXBENCH_BUILD names no native build")
class ReducedRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory()
        cls.driver = subprocess.run(
            [sys.executable, "-m", "bench", "--build", BUILD, "--rows", "xvfb,gnome-xwayland,weston", "--pairs", "2",
             "--minutes", "0", "--extra-runs", "0", "--no-callgrind", "--stop-server", "3", "--out", cls.out.name,
             "--records", os.path.join(cls.out.name, "records")],
            cwd=ROOT, capture_output=True, text=True, timeout=400)
        try:
            with open(os.path.join(cls.out.name, "results.json")) as f:
                cls.results = json.load(f)
        except OSError:
            cls.results = None

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def row(self, key):
        self.assertIsNotNone(self.results, self.driver.stderr)
        row = next(r for r in self.results["rows"] if r["key"] == key)
        self.assertEqual(row["not_run"], "", self.driver.stderr)
        return row

    def test_every_x11_run_is_complete_and_on_its_core(self):
        for key, serving in (("xvfb", {"Xvfb", "openbox"}),
                             ("gnome-xwayland", {"mutter", "Xwayland", "dbus-daemon"})):
            with self.subTest(key):
                self.every_run_complete_and_pinned(self.row(key), serving)

    def every_run_complete_and_pinned(self, row, serving):
        self.assertEqual([(r["case"], r["index"]) for r in row["runs"]],
                         [("program", 1), ("floor", 1), ("floor", 2), ("program", 2)])
        for run in row["runs"]:
            self.assertTrue(run["complete"], run)
            self.assertGreater(run["rate"], 100)
        client, server = self.results["method"]["client_cores"], self.results["method"]["server_cores"]
        for run in row["runs"]:
            roles = {p["role"] for p in run["cores"]}
            self.assertEqual(roles >= {"client", "driver", "server side"}, True, run["cores"])
            names = {p["name"] for p in run["cores"] if p["role"] == "server side"}
            self.assertTrue(serving <= names, names)
            if client != server:
                for p in run["cores"]:
                    self.assertEqual(p["allowed"], client if p["role"] == "client" else server, p)

    def test_each_row_leaves_one_valid_record_of_its_runs_and_one_of_its_floors(self):
        records = os.path.join(self.out.name, "records")
        for key in ("xvfb", "gnome-xwayland", "weston"):
            row = self.row(key)
            for name, case in ((key, "program"), (key + "-floor", "floor")):
                path = os.path.join(records, name + ".json")
                with self.subTest(path=path):
                    checked = subprocess.run([os.path.join(ROOT, "tests", "support", "validate-record"), path],
                                             capture_output=True, text=True, timeout=60)
                    self.assertEqual(checked.returncode, 0, checked.stderr)
                    with open(path) as f:
                        recorded = json.load(f)
                    runs = [r for r in row["runs"] if r["case"] == case]
                    # Every run of the case, in the order run, with its rate
                    # (the program's from its nanoseconds).
                    self.assertEqual([rates.record_rate(r) for r in recorded["runs"]], [r["rate"] for r in runs])
                    self.assertEqual(recorded["summary"]["runs"], len(runs))
                    self.assertEqual(recorded["program"].get("client"), None if case == "program" else
                                     {"x11": "xcb_floor", "wayland": "wayland_floor"}[recorded["program"]["build"]])
                    # GNOME's Xwayland (22.1.9 has no XWAYLAND extension) known as
                    # one, run by mutter; Xvfb not.
                    if recorded["program"]["build"] == "x11":
                        server = recorded["conditions"]["window_system"]
                        self.assertEqual((server["xwayland"], server["compositor"]),
                                         (True, "mutter") if key == "gnome-xwayland" else (False, None), server)
                    for run, kept in zip(runs, recorded["runs"]):
                        if run["complete"]:
                            self.assertTrue(kept["complete"], kept)
                        elif case == "program":
                            self.assertIn(f"drawing stopped at frame {kept['stop_frame']}", run["failure"])
        self.assertEqual(sorted(os.listdir(records)),
                         sorted(f"{key}{part}.json" for key in ("xvfb", "gnome-xwayland", "weston")
                                for part in ("", "-floor")))

    def test_a_run_whose_compositor_stopped_during_the_frames_is_failed_and_not_counted(self):
        row = self.row("weston")
        runs = {(r["case"], r["index"]): r for r in row["runs"]}
        stopped = runs[("program", 1)]
        self.assertFalse(stopped["complete"], stopped)
        self.assertRegex(stopped["failure"], "compositor|drawing stopped")
        for key in (("floor", 1), ("floor", 2), ("program", 2)):
            self.assertTrue(runs[key]["complete"], runs[key])
        self.assertEqual(row["statistics"]["pairs"]["ratios"],
                         [runs[("program", 2)]["rate"] / runs[("floor", 2)]["rate"]])
        self.assertIn("too_few", row["statistics"]["pairs"])
        with open(os.path.join(self.out.name, "results.md")) as f:
            text = f.read()
        self.assertIn("FAILED (" + stopped["failure"], text)


@unittest.skipUnless(BUILD, "BOXBENCH_BUILD names no native build")
class WaylandFloorOnWeston(unittest.TestCase):
    def test_the_floor_waits_for_the_screen_once_before_its_readings_and_never_in_them(self):
        # boxbench's readings are a round trip alone: a floor whose readings
        # waited for a repaint would time the compositor's refresh too.
        with tempfile.TemporaryDirectory() as workdir:
            serving = servers.Servers(workdir)
            try:
                env = servers.start_weston(serving, os.sched_getaffinity(0))
                env["WAYLAND_DEBUG"] = "client"
                floor = subprocess.run([os.path.join(BUILD, "bench", "wayland_floor")], env=env,
                                       capture_output=True, text=True, timeout=120)
            finally:
                serving.stop_all()
        self.assertEqual(floor.returncode, 0, floor.stderr[-2000:])
        self.assertGreater(float(floor.stdout), 100)
        requests = [line for line in floor.stderr.splitlines() if " -> " in line]
        frames = [i for i, line in enumerate(requests) if ".frame(" in line]
        commits = [i for i, line in enumerate(requests) if ".commit(" in line]
        syncs = [i for i, line in enumerate(requests) if "wl_display@1.sync(" in line]
        # The round trips: the registry's, then the two readings.
        self.assertEqual(len(syncs), 3, [requests[i] for i in syncs])
        self.assertEqual(len([i for i in commits if syncs[1] < i < syncs[2]]), 50001)
        # The one callback rides on the commit that shows the window, before
        # the first reading.
        self.assertEqual(len(frames), 1, [requests[i] for i in frames])
        self.assertLess(frames[0], syncs[1])


if __name__ == "__main__":
    unittest.main()
