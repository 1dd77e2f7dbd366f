#!/usr/bin/env python3
"""`make test`: the four groups, each phase timed, all reported.

What every group needs is installed first, in one apt run. Then every
group's builds run side by side (the native build, the Windows build and
its Wine prefix, the web build). Then the packaging group's tests start,
whose two package builds take the processor only where the other tests
leave it idle (nice 19, tests/packaging/deb.py): beside the native tests
first, then beside the Windows and web tests, which run side by side. No
test compares rates (the bench does, bench/README.md), and they share no
build folder, no server and no Wine prefix. (On two cores the native tests alone leave a third of
the processor idle, the Windows tests half of it; all four groups' tests
at once took a fifth more processor time than each alone.) A group goes
on whatever the others did, but a group whose builds failed runs none of
its tests; each phase's time is printed as it ends, a group's output once
the group ends.

usage: scripts/test_groups.py        (run by `make test`)
"""

import subprocess
import sys
import tempfile
import threading
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
PHASE = str(ROOT / "scripts" / "phase")
WITHIN = str(ROOT / "scripts" / "within")
# No phase comes near this; it only keeps a phase from waiting for ever
# should one of its own limits be missing.
PHASE_LIMIT = 3600

# A group: the name its outcome is reported under, the phases that prepare
# its tests and the phases of its tests, each a (name, make target) pair,
# in order; a failed phase ends its stage, and a failed preparation its
# group.
NATIVE = ("native tests", [("native dependencies", "test-deps"), ("native build", "build")],
          [("native tests", "test-native")])
WINDOWS = ("Windows tests", [("Windows dependencies", "windows-deps"), ("Windows build", "windows-build"),
                             ("Wine prefix", "windows-prefix")], [("Windows tests", "test-windows")])
WEB = ("web tests", [("web dependencies", "web-deps"), ("web build", "web")], [("web tests", "test-web")])
PACKAGING = ("packaging tests", [("packaging dependencies", "deb-deps")], [("packaging tests", "test-deb")])
GROUPS = (NATIVE, WINDOWS, WEB, PACKAGING)

printing = threading.Lock()


def say(text):
    with printing:
        sys.stdout.write(text)
        sys.stdout.flush()


def phase(name, target, log):
    """One phase, its output in `log`; its time line is shown at once."""
    command = [WITHIN, str(PHASE_LIMIT), f"make {target}", PHASE, name,
               "make", "--no-print-directory", target]
    process = subprocess.Popen(command, cwd=ROOT, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace")
    for line in process.stdout:
        if line.startswith("phase "):
            say(line)
        else:
            log.write(line)
    return process.wait() == 0


def install_everything():
    """One apt run for every group. Should it fail, each group's own
    dependencies phase tries its packages alone, so the others still run."""
    with tempfile.TemporaryFile("w+") as log:
        if not phase("dependencies", "all-test-deps", log):
            log.seek(0)
            say(log.read() + "installing for all groups at once failed: each group installs its own\n")


class Group:
    """A group's log and outcome across its stages."""

    def __init__(self, group):
        self.name, self.preparation, self.tests = group
        self.log = tempfile.TemporaryFile("w+")
        self.passed = True
        self.prepared = True

    def run(self, phases):
        """A failed phase ends its stage; the group's tests need its builds."""
        if self.prepared:
            self.passed = all(phase(name, target, self.log) for name, target in phases) and self.passed

    def prepare(self):
        self.run(self.preparation)
        self.prepared = self.passed

    def test(self):
        self.run(self.tests)
        self.log.seek(0)
        say(f"--- {self.name}: its output ---\n{self.log.read()}--- {self.name}: "
            f"{'passed' if self.passed else 'FAILED'} ---\n")
        self.log.close()


def side_by_side(steps):
    """Runs the steps in threads of their own and waits for all of them."""
    threads = [threading.Thread(target=step) for step in steps]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def report(groups):
    for group in groups:
        say(f"{group.name}: {'passed' if group.passed else 'FAILED'}\n")
    return 0 if all(group.passed for group in groups) else 1


def main():
    install_everything()
    groups = [Group(group) for group in GROUPS]
    native, windows, web, packaging = groups
    side_by_side([group.prepare for group in groups])

    def native_then_windows_and_web():
        native.test()
        side_by_side([windows.test, web.test])

    side_by_side([packaging.test, native_then_windows_and_web])
    return report(groups)


if __name__ == "__main__":
    sys.exit(main())
