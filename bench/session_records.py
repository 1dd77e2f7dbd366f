"""boxbench's records of one run of the bench: one record per row and case
(results/<machine>/<run>/xvfb.json), holding every measured run of
boxbench in that row, complete or not, in the order run, so that each
record is a measurement with its interval; and the floor's runs of the
same row as a record of their own (xvfb-floor.json), which names the
floor as its "client" and carries boxbench's program, workload and
conditions of the same session (docs/record.schema.json).

boxbench writes one record per invocation; the bench runs it once per
run, interleaved with the floor, so the records are joined here. Their
summary is worked out again as boxbench works out its own
(record/summary.cpp): the median of the complete runs and its 95 %
interval from order statistics.
"""
import copy
import json
import math
import os

# The record holds at most this many runs (docs/record.schema.json).
MOST_RUNS = 100
FLOORS = {"x11": "xcb_floor", "wayland": "wayland_floor", "memory": "pixman_limit", "win32": "win32_floor",
          "web": "the floor page"}


def coverage(n, k):
    """P(the median lies between the k-th lowest and k-th highest of n)."""
    below, term = 0.0, math.ldexp(1.0, -n)
    for i in range(k):
        below += term
        term = term * (n - i) / (i + 1)
    return 1.0 - 2.0 * below


def summary(runs):
    """The record's summary of `runs`, as record/summary.cpp makes it."""
    complete = [r["rate"] for r in runs if r["complete"] and r["rate"] is not None]
    rates = sorted(complete or [r["rate"] for r in runs if r["rate"] is not None])
    n = len(rates)
    median = None if not n else rates[n // 2] if n % 2 else (rates[n // 2 - 1] + rates[n // 2]) / 2
    k = max([k for k in range(1, n // 2 + 1) if coverage(n, k) >= 0.95], default=0) if complete else 0
    interval = ({"confidence": coverage(n, k), "low": rates[k - 1], "high": rates[n - k],
                 "method": "order statistics"} if k else None)
    note = None if k else "no run was complete" if not complete else "it takes 6 complete runs or more"
    return {"runs": len(runs), "complete_runs": len(complete), "over": "complete runs" if complete else "all runs",
            "median": median, "lowest": rates[0] if n else None, "highest": rates[-1] if n else None,
            "interval": interval, "interval_note": note}


def joined(records):
    """One record of every run of `records`, boxbench's records of one row
    and case, the first's program, workload and conditions kept."""
    record = copy.deepcopy(records[0])
    record["runs"] = [run for r in records for run in r["runs"]][:MOST_RUNS]
    record["summary"] = summary(record["runs"])
    return record


def floor_run(run):
    """A run of the floor as a record's run: it reports its rate and
    whether it completed, not where it stopped."""
    rate = run["rate"]
    complete = bool(run["complete"]) and rate is not None and rate > 0
    return {"rate": rate, "elapsed_ms": 50000 * 1000 / rate if rate else 0,
            "result": f"avg-FPS =  {rate:.1f} FPS" if rate is not None else "avg-FPS =  0.0 FPS",
            "complete": complete, "frames_drawn": 50001 if complete else 0,
            "stop_frame": None if complete else 1,
            "reason": None if complete else (run.get("failure") or "the floor's run did not complete")}


def floor_record(program_record, floor_runs):
    record = copy.deepcopy(program_record)
    build = record["program"]["build"]
    record["program"]["client"] = FLOORS.get(build, "the floor")
    record["runs"] = [floor_run(run) for run in floor_runs][:MOST_RUNS]
    record["summary"] = summary(record["runs"])
    return record


def write(row, folder):
    """The row's records in `folder`: <row>.json of boxbench's runs,
    <row>-<case>.json of another case of boxbench, <row>-floor.json of the
    floor's; none where boxbench wrote no record."""
    if not folder or not row.records:
        return []
    os.makedirs(folder, exist_ok=True)
    written = []
    for case, records in row.records.items():
        name = row.key if case == "program" else f"{row.key}-{case}"
        written.append(save(os.path.join(folder, name + ".json"), joined(records)))
    floor_runs = [run for run in row.runs if run["case"] == "floor"]
    if floor_runs and "program" in row.records:
        written.append(save(os.path.join(folder, row.key + "-floor.json"),
                            floor_record(row.records["program"][0], floor_runs)))
    return written


def save(path, record):
    with open(path, "w") as f:
        json.dump(record, f, ensure_ascii=False)
        f.write("\n")
    return path
