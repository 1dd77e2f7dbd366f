"""Reading a run's rate and judging whether the run is complete.

A rate counts only when the program reported it for a run that drew all its
frames. The program says so itself: its result line, and, when drawing
stopped early, a second line that takes the rate back. What the driver saw
(the server gone before the frames ended, a run that did not end) is added
by the caller as a failure of its own.
"""
import json
import math
import re

FRAMES = 50001
# The frames a rate counts: every one but the first.
COUNTED = 50000

# boxbench's result line, in its box, the box's copy or on standard error;
# the Win32 floor shows the same line.
RESULT_LINE = re.compile(r"avg-FPS = +([0-9]+\.[0-9]|inf|nan) FPS")
# The line that follows the result when drawing stopped before the last frame.
STOPPED_LINE = re.compile(r"boxbench: drawing stopped at frame ([0-9]+) of " + str(FRAMES) +
                          r": (.*?); the rate above is not a measurement")
# The line that follows it when no window could be drawn on at all.
NOTHING_DRAWN = re.compile(r"boxbench: nothing was drawn: ([^\n]*?)(?:; the rate above is not a measurement)?(?:\n|$)")
# A floor prints its rate alone on one line of standard output.
FLOOR_LINE = re.compile(r"^([0-9]+\.[0-9]|inf|nan)$", re.MULTILINE)


def result_rate(text):
    """The rate of the first result line in text, or None."""
    found = RESULT_LINE.search(text or "")
    return float(found.group(1)) if found else None


def floor_rate(text):
    """The rate a floor printed: the last line that is a number alone."""
    found = FLOOR_LINE.findall(text or "")
    return float(found[-1]) if found else None


def stopped(text):
    """Where and why drawing stopped, as (frame, reason), or None when the
    program did not say it stopped."""
    found = STOPPED_LINE.search(text or "")
    if found:
        return int(found.group(1)), found.group(2)
    found = NOTHING_DRAWN.search(text or "")
    if found:
        return 0, found.group(1).strip()
    return None


def judge(rate, texts, exit_code=0, seen=""):
    """(rate, complete, failure) for one run.

    rate: what was read (None when nothing was); texts: everything the
    program said (box text, its copy, standard output and error), searched
    for the line that takes the rate back; exit_code: None when the run had
    to be killed; seen: a failure the driver itself observed, or "".
    """
    said = stopped("\n".join(t for t in texts if t))
    if said:
        return rate, False, f"drawing stopped at frame {said[0]} of {FRAMES}: {said[1]}"
    return judge_end(rate, exit_code, seen)


def record_rate(run):
    """A record's run's rate: the counted frames over its span's
    nanoseconds where it has them, which the millisecond ticks of a short
    run would move in steps; else the rate its result line gave."""
    ns = run.get("elapsed_ns")
    if isinstance(ns, int) and not isinstance(ns, bool) and ns > 0:
        return COUNTED * 1e9 / ns
    return run["rate"]


def judge_record(path, exit_code=0, seen=""):
    """(rate, complete, failure) for one run of boxbench with --json: its
    record (docs/record.schema.json) has the rate of its one run and says
    whether the run drew every frame, and if not where and why it stopped.
    Exit status 3 is the program's word that the run was not complete,
    which the record says too."""
    try:
        with open(path) as f:
            run = json.load(f)["runs"][0]
        rate, complete, frame, reason = record_rate(run), run["complete"], run["stop_frame"], run["reason"]
    except (OSError, ValueError, KeyError, IndexError, TypeError) as error:
        return None, False, f"its record could not be read: {error}"
    if not complete:
        return rate, False, f"drawing stopped at frame {frame} of {FRAMES}: {reason}"
    return judge_end(rate, exit_code, seen)


def judge_end(rate, exit_code, seen):
    """The verdict once the program has not taken its rate back."""
    if seen:
        return rate, False, seen
    if exit_code is None:
        return rate, False, "it did not end by itself and was killed"
    if exit_code != 0:
        return rate, False, f"it exited with status {exit_code}"
    if rate is None:
        return None, False, "it reported no rate"
    if not math.isfinite(rate) or rate <= 0:
        return rate, False, f"its rate {rate} is not a measurement"
    return rate, True, ""
