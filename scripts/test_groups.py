#!/usr/bin/env python3
"""`make test`: the four groups, each phase timed, all reported.

What every group needs is installed first, in one apt run. The native group
then runs with nothing beside it: some of its tests compare the rates of
runs, which another group's load would fall on unevenly. The Windows group
then runs beside the web and packaging groups: they share no build folder,
no server and no Wine prefix, and the Windows tests mostly wait on one
emulated program at a time. A group goes on whatever the others did; each
phase's time is printed as it ends, a group's output once the group ends.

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

# A group: the name its outcome is reported under, and its phases, each a
# make target, in order; a failed phase ends its group.
NATIVE = ("native tests", [("native dependencies", "test-deps"), ("native build", "build"),
                           ("native tests", "test-native")])
WINDOWS = ("Windows tests", [("Windows dependencies", "windows-deps"), ("Windows build", "windows-build"),
                             ("Wine prefix", "windows-prefix"), ("Windows tests", "test-windows")])
WEB = ("web tests", [("web dependencies", "web-deps"), ("web build", "web"), ("web tests", "test-web")])
PACKAGING = ("packaging tests", [("packaging dependencies", "deb-deps"), ("packaging tests", "test-deb")])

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


def run_group(group, outcomes):
    name, phases = group
    with tempfile.TemporaryFile("w+") as log:
        passed = all(phase(phase_name, target, log) for phase_name, target in phases)
        log.seek(0)
        say(f"--- {name}: its output ---\n{log.read()}--- {name}: {'passed' if passed else 'FAILED'} ---\n")
    outcomes[name] = passed


def run_groups_beside(lanes, outcomes):
    """Each lane's groups one after another, the lanes side by side."""
    threads = [threading.Thread(target=lambda lane=lane: [run_group(g, outcomes) for g in lane]) for lane in lanes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def report(outcomes):
    for name, _ in (NATIVE, WINDOWS, WEB, PACKAGING):
        say(f"{name}: {'passed' if outcomes.get(name) else 'FAILED'}\n")
    return 0 if all(outcomes.values()) and len(outcomes) == 4 else 1


def main():
    outcomes = {}
    install_everything()
    run_group(NATIVE, outcomes)
    run_groups_beside([[WINDOWS], [WEB, PACKAGING]], outcomes)
    return report(outcomes)


if __name__ == "__main__":
    sys.exit(main())
