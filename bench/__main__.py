"""python3 -m bench: measures boxbench beside its floor on every window system
this machine runs, and the in-memory limit; `make bench` runs it in full.

Writes bench/results.json (every run, the statistics, the machine and the
commit), then bench/results.md, docs/bench.png and the table in README.md,
all three made from results.json, and leaves boxbench's own record of
each row in results/<machine>/ (bench/records.py, bench/session_records.py). A reduced run never stands in for a full
one: with --rows alone it writes beside the full results
(bench/results-ROW-ROW.json, .md and .png), otherwise where --out says.
bench/README.md describes the method.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

from bench import chart, processes, records, report, rows, session_records, stats

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTRA_RUNS = 2
MINUTES = 15


def parse(argv):
    p = argparse.ArgumentParser(prog="python3 -m bench", description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--windows-build", default=os.path.join(ROOT, "build-windows"))
    p.add_argument("--windows64-build", default=os.path.join(ROOT, "build-windows64"))
    p.add_argument("--web-build", default=os.path.join(ROOT, "build-web"))
    p.add_argument("--rows", help="a comma-separated subset of: " + ",".join(key for key, *_ in rows.ROWS))
    p.add_argument("--pairs", type=int, default=0,
                   help="every row's most pairs (default: each row's own, bench/rows.py)")
    p.add_argument("--minutes", type=float, default=MINUTES,
                   help=f"the time the rows' pairs are shared out from (default {MINUTES:g}; 0: no limit)")
    p.add_argument("--extra-runs", type=int, default=EXTRA_RUNS,
                   help=f"runs of each extra case (default {EXTRA_RUNS})")
    p.add_argument("--records", metavar="DIR", help="keep boxbench's records here, one a row (and the floor's)")
    p.add_argument("--no-callgrind", action="store_true", help="no instruction counts")
    p.add_argument("--no-pin", action="store_true", help="leave placement on cores to the kernel")
    p.add_argument("--stop-server", type=float, default=0, metavar="SECONDS",
                   help="check the bench: in each Wayland row, stop the compositor (SIGSTOP) during the "
                        "frames of boxbench's first run for SECONDS, then kill it; that run must fail")
    p.add_argument("--out", help="where a reduced run writes results.json, results.md and bench.png "
                                 "(README.md is left alone)")
    p.add_argument("--report-from", metavar="RESULTS_JSON",
                   help="measure nothing: remake results.md, the chart and the README from this file")
    args = p.parse_args(argv)
    args.name = "results"
    full = (not args.rows and not args.pairs and args.minutes == MINUTES and args.extra_runs == EXTRA_RUNS and
            not args.no_callgrind and not args.no_pin and not args.stop_server)
    if not full and not args.out and not args.report_from:
        if not args.rows:
            p.error("a reduced run does not replace the full one's results: give --out DIR")
        # Rows alone: beside the full results, never over them.
        args.out = os.path.join(ROOT, "bench")
        args.name = "results-" + "-".join(args.rows.split(","))
    args.full = full and not args.out
    return args


def machine_line():
    cpu = ""
    for line in processes.output(["lscpu"]).splitlines():
        if line.startswith("Model name:"):
            cpu = line.split(":", 1)[1].strip()
    versions = []
    for package in ("xvfb", "xserver-xorg-core", "xserver-xorg-video-dummy", "sway", "xwayland", "weston", "mutter",
                    "kwin-wayland", "wine", "chromium", "libpixman-1-0"):
        v = processes.output(["dpkg-query", "-W", "-f=${Version}", package]).strip()
        if v:
            versions.append(f"{package} {v}")
    valgrind = processes.output(["valgrind", "--version"]).strip()
    return (f"Machine: {cpu}, {os.cpu_count()} cores; Linux {os.uname().release}; "
            f"{'; '.join(versions)}; {valgrind}.")


def measure(args, workdir, cores):
    opts = rows.Options(build=os.path.abspath(args.build), windows_build=os.path.abspath(args.windows_build),
                        windows64_build=os.path.abspath(args.windows64_build), workdir=workdir, cores=cores,
                        extra_runs=args.extra_runs, most_pairs=args.pairs,
                        web_build=os.path.abspath(args.web_build), records=args.records or "",
                        callgrind=not args.no_callgrind, stop_server=args.stop_server)
    wanted = args.rows.split(",") if args.rows else None
    unknown = set(wanted or []) - {key for key, *_ in rows.ROWS}
    if unknown:
        sys.exit(f"no such row: {', '.join(sorted(unknown))}")
    measured = []
    to_measure = [key for key, *_ in rows.ROWS if not wanted or key in wanted]
    deadline = time.monotonic() + args.minutes * 60
    for key, label, started, measure_row in rows.ROWS:
        if key not in to_measure:
            continue
        if args.minutes:
            later = to_measure[to_measure.index(key) + 1:]
            opts.budget = rows.share_of_time_left([key] + later, deadline - time.monotonic())
            opts.seconds_for_row = deadline - time.monotonic() - rows.planned_seconds(later)
        row = rows.Row(key, label, started)
        print(f"{label} ({started})", file=sys.stderr, flush=True)
        try:
            measure_row(row, opts)
        except (RuntimeError, OSError, subprocess.SubprocessError) as error:
            row.not_run = row.not_run or f"it stopped: {error}"
        finally:
            processes.end_strays()
            session_records.write(row, opts.records)
        if row.not_run:
            print(f"  not run: {row.not_run}", file=sys.stderr, flush=True)
        measured.append(row.to_json())
    return measured


def commit():
    return processes.output(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"]).strip() or "unknown"


def write_outputs(results, args, workdir):
    out = args.out or os.path.join(ROOT, "bench")
    os.makedirs(out, exist_ok=True)
    json_path, md_path, png = report.written_paths(out, args.name)
    if not args.out:
        png = os.path.join(ROOT, "docs", "bench.png")
    if not args.report_from:
        with open(json_path, "w") as f:
            json.dump(results, f, indent=1, ensure_ascii=False)
            f.write("\n")
    report.write_results_md(results, md_path)
    drawn = chart.draw(results, workdir, png)
    print(f"wrote {json_path}, {md_path}" + (f" and {png}" if drawn else " (and no chart)"), file=sys.stderr)
    if not args.out and report.update_readme(results, os.path.join(ROOT, "README.md")):
        print("README.md updated", file=sys.stderr)
    if not args.report_from:
        print(f"make bench took {results['minutes']:.1f} minutes" if args.full else
              f"the reduced run took {results['minutes']:.1f} minutes", file=sys.stderr)


def main(argv=None):
    args = parse(argv)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    with tempfile.TemporaryDirectory() as workdir:
        os.chmod(workdir, 0o755)  # the unprivileged compositor reaches its runtime directory
        if args.report_from:
            with open(args.report_from) as f:
                results = json.load(f)
            write_outputs(results, args, workdir)
            return
        cores = processes.Cores(pin=not args.no_pin)
        # The driver and everything it starts stay off the client core.
        os.sched_setaffinity(0, cores.server)
        processes.become_subreaper()
        began = time.monotonic()
        if args.full and not args.records:
            args.records = records.run_folder(commit())
        measured = measure(args, workdir, cores)
        for row in measured:
            row["statistics"] = stats.row_statistics(row) if not row["not_run"] else {}
        stats.add_shares_of_limit(measured)
        results = {
            "format": 1,
            "measured": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
            "commit": commit(),
            "minutes": round((time.monotonic() - began) / 60, 1),
            "full": args.full,
            "records": records.as_named(args.records),
            "machine": machine_line(),
            "method": {"level": stats.LEVEL, "target": stats.TARGET, "least_pairs": stats.LEAST_PAIRS,
                       "most_pairs": args.pairs or stats.MOST_PAIRS, "minutes_budget": args.minutes,
                       "extra_runs": args.extra_runs, "cores": cores.describe(),
                       "server_cores": sorted(cores.server), "client_cores": sorted(cores.client),
                       "stop_server": args.stop_server},
            "rows": measured,
        }
        write_outputs(results, args, workdir)


if __name__ == "__main__":
    main()
