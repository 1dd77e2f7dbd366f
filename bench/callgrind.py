"""Instructions per frame: the client's own cost, without noise.

Callgrind counts the instructions the client executes inside its frame
loop (`run_frames<table>` in boxbench, `draw_frames` in the floors), children
included; divided by the frames it is the same on every run, unlike a
rate. The run itself is an ordinary run of the row under valgrind.
"""
import os

from bench.rates import FRAMES

SECONDS = 600  # one run under callgrind, some fifty times slower


def instructions_per_frame(workdir, function, argv, run):
    """run(argv) runs a program as the row runs the case it counts."""
    out = os.path.join(workdir, "callgrind.out")
    if os.path.exists(out):
        os.remove(out)
    run(["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
                       f"--callgrind-out-file={out}"] + argv)
    return read_total(out)


def read_total(path):
    """The total of a callgrind output file, per frame, or None."""
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    return round(int(line.split()[1]) / FRAMES)
    except OSError:
        pass
    return None
