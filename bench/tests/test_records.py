import os
import tempfile
import types
import unittest

from bench import records, rows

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


class KeptRecords(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "record.json")
        self.kept = os.path.join(self.dir.name, "kept")
        self.opts = types.SimpleNamespace(records=self.kept)
        self.row = rows.Row("xvfb", "X11 on Xvfb", "Xvfb")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, text):
        with open(self.record, "w") as f:
            f.write(text)

    def test_a_measured_runs_record_is_kept_under_its_row_and_its_place_in_the_row(self):
        self.row.runs = [{"case": "program"}, {"case": "floor"}]
        self.write('{"runs": [3]}')
        result = {"rate": 3.0}
        self.assertIs(rows.keep_record(self.opts, self.row, self.record, result), result)
        with open(os.path.join(self.kept, "xvfb-3.json")) as f:
            self.assertEqual(f.read(), '{"runs": [3]}')

    def test_no_copy_of_callgrinds_run_of_a_missing_record_or_where_none_are_kept(self):
        self.write("{}")
        rows.keep_record(self.opts, self.row, self.record, {}, measured=False)
        self.assertFalse(os.path.exists(self.kept))
        os.remove(self.record)
        rows.keep_record(self.opts, self.row, self.record, {})
        self.assertFalse(os.path.exists(self.kept))
        self.write("{}")
        rows.keep_record(types.SimpleNamespace(records=""), self.row, self.record, {})
        self.assertFalse(os.path.exists(self.kept))


if __name__ == "__main__":
    unittest.main()
