import copy
import json
import os
import subprocess
import tempfile
import types
import unittest

from bench import records, rows, session_records

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

X86_CPUINFO = """processor\t: 0
vendor_id\t: AuthenticAMD
model name\t: AMD EPYC 7763 64-Core Processor
flags\t\t: fpu vme

processor\t: 1
model name\t: AMD EPYC 7763 64-Core Processor
"""
ARM_CPUINFO = """processor\t: 0
BogoMIPS\t: 108.00
Features\t: fp asimd
CPU implementer\t: 0x41
"""


class MachineFolder(unittest.TestCase):
    def test_the_folder_is_named_from_the_processor_model_and_count_alone(self):
        cases = [
            (records.cpu_model(X86_CPUINFO), 15, "amd-epyc-7763-64-core-processor-15-cores"),
            ("Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz", 8, "intel-core-i7-8550u-cpu-1-80ghz-8-cores"),
            ("AMD EPYC", 2, "amd-epyc-2-cores"),
            (records.cpu_model(ARM_CPUINFO), 4, "unknown-cpu-4-cores"),
            ("../../etc", 0, "etc"),
        ]
        for model, count, name in cases:
            with self.subTest(model=model):
                self.assertEqual(records.machine_name(model, count), name)

    def test_each_run_of_the_bench_has_a_folder_of_its_own_under_its_machine(self):
        first = records.run_folder("1a2b3c4", began=0, root="/r", machine="amd-epyc-2-cores")
        self.assertEqual(first, "/r/results/amd-epyc-2-cores/1970-01-01T0000Z-1a2b3c4")
        later = records.run_folder("1a2b3c4", began=3600, root="/r", machine="amd-epyc-2-cores")
        self.assertNotEqual(first, later)
        self.assertEqual(os.path.dirname(first), os.path.dirname(later))


class SessionRecords(unittest.TestCase):
    """A row's records joined: the same summary boxbench gives its own
    record of the same runs."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "record.json")
        self.kept = os.path.join(self.dir.name, "kept")
        self.opts = types.SimpleNamespace(records=self.kept)
        self.row = rows.Row("xvfb", "X11 on Xvfb", "Xvfb")
        with open(os.path.join(os.path.dirname(__file__), "record.json")) as f:
            self.one = json.load(f)

    def tearDown(self):
        self.dir.cleanup()

    def keep(self, rates, measured=True):
        for rate in rates:
            record = copy.deepcopy(self.one)
            record["runs"][0]["rate"] = rate
            with open(self.record, "w") as f:
                json.dump(record, f)
            rows.keep_record(self.opts, self.row, self.record, {}, measured)
            self.row.runs.append({"case": "program", "rate": rate, "complete": True})

    def test_the_runs_of_a_row_are_one_record_whose_summary_is_boxbenchs(self):
        # Rates whose median and interval (7 runs: the 1st and 7th lowest,
        # at 98.4 %) a reader works out by hand; and one callgrind run kept out.
        self.keep([30.0, 10.0, 70.0, 50.0, 20.0, 60.0, 40.0])
        self.keep([99999.0], measured=False)
        self.row.runs.pop()
        self.row.runs += [{"case": "floor", "rate": 90.0, "complete": True},
                          {"case": "floor", "rate": None, "complete": False, "failure": "it crashed"}]
        written = session_records.write(self.row, self.kept)
        self.assertEqual(sorted(os.path.basename(p) for p in written), ["xvfb-floor.json", "xvfb.json"])
        with open(os.path.join(self.kept, "xvfb.json")) as f:
            joined = json.load(f)
        self.assertEqual([r["rate"] for r in joined["runs"]], [30.0, 10.0, 70.0, 50.0, 20.0, 60.0, 40.0])
        s = joined["summary"]
        self.assertEqual((s["runs"], s["complete_runs"], s["median"], s["lowest"], s["highest"]), (7, 7, 40.0, 10.0, 70.0))
        self.assertEqual((s["interval"]["low"], s["interval"]["high"]), (10.0, 70.0))
        self.assertAlmostEqual(s["interval"]["confidence"], 1 - 2 / 128)
        with open(os.path.join(self.kept, "xvfb-floor.json")) as f:
            floor = json.load(f)
        self.assertEqual(floor["program"]["client"], "wayland_floor")  # the record's build names the window system
        self.assertEqual(floor["conditions"], self.one["conditions"])
        self.assertEqual([(r["rate"], r["complete"]) for r in floor["runs"]], [(90.0, True), (None, False)])
        self.assertEqual(floor["summary"]["interval_note"], "it takes 6 complete runs or more")
        checked = subprocess.run([os.path.join(ROOT, "tests", "support", "validate-record")] + written,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stderr)

    def test_no_record_where_none_are_kept_or_boxbench_wrote_none(self):
        rows.keep_record(self.opts, self.row, self.record, {})
        self.assertEqual(session_records.write(self.row, self.kept), [])
        self.keep([1.0])
        self.assertEqual(session_records.write(self.row, ""), [])
        self.assertFalse(os.path.exists(self.kept))


if __name__ == "__main__":
    unittest.main()
