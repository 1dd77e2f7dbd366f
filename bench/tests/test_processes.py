import os
import sys
import unittest

from bench import processes

SLEEP = [sys.executable, "-c", "import time; time.sleep(30)"]


@unittest.skipUnless(len(os.sched_getaffinity(0)) >= 2, "one core: nothing to place")
class Placement(unittest.TestCase):
    def setUp(self):
        self.affinity = os.sched_getaffinity(0)
        self.started = []

    def tearDown(self):
        for proc in self.started:
            processes.stop(proc)
        os.sched_setaffinity(0, self.affinity)

    def start(self, argv, cpus=None):
        proc = processes.start(argv, os.environ.copy(), cpus)
        self.started.append(proc)
        return proc

    def test_a_browsers_renderer_is_the_client_and_its_other_processes_serve_it(self):
        cores = processes.Cores()
        everywhere = cores.server | cores.client
        # A browser's processes as the driver finds them: started wherever,
        # the renderer told by its command line.
        browser = self.start(SLEEP + ["--type=gpu-process"], everywhere)
        page = self.start(SLEEP + ["--type=renderer"], cores.server)
        placed = {p["pid"]: p for p in processes.pin_tree(cores, client_test=processes.renderer)}
        self.assertEqual((placed[page.pid]["role"], placed[page.pid]["allowed"]), ("client", sorted(cores.client)))
        self.assertEqual((placed[browser.pid]["role"], placed[browser.pid]["allowed"]),
                         ("server side", sorted(cores.server)))
        self.assertTrue(placed[page.pid]["name"].endswith(" renderer"), placed[page.pid])
        self.assertEqual(os.sched_getaffinity(page.pid), cores.client)
        self.assertEqual(os.sched_getaffinity(browser.pid), cores.server)


if __name__ == "__main__":
    unittest.main()
