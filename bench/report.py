"""bench/results.md and the README's table, made from results.json alone,
so that the results of another machine (or another day) read the same."""
import os

from bench import stats

BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"
# What each extra case is.
EXTRAS = {
    "xlib": "the floor's requests through Xlib (xlib_floor flush): what Xlib costs",
    "unflushed": "the Xlib client without the per-frame flush: the server's own limit",
    "sync": "the Xlib client with one round trip per frame (XSync)",
    # Results from when Xlib's client was the X11 floor.
    "xcb": "the floor's requests through XCB alone, no read unless the server sent something",
    "paced": "the floor's first 300 frames, each commit waiting for its frame callback: the compositor's refresh",
    "hidden": "boxbench's page in a tab behind another one, hidden",
    "covered": "boxbench with a window kept above it that covers it whole (KDE)",
    "trace": "boxbench --trace, the clock read every 64 frames: its cost",
}
# The rows of a web browser, compared with the window systems, not among them.
BROWSERS = ("web",)


def fps(value):
    return f"{value:,.0f}" if value is not None else "–"


def rates_cell(summary):
    if not summary or not summary.get("complete"):
        return "no complete run"
    return f"{fps(summary['median'])} ({fps(summary['min'])} – {fps(summary['max'])})"


def counts_cell(summary):
    counted = f"{summary['complete']} of {summary['runs']}"
    return counted if summary["complete"] == summary["runs"] else f"**{counted}**"


def ratio_cell(pairs):
    if "interval" not in pairs:
        return "too few complete pairs"
    low, high = pairs["interval"]
    return f"{pairs['median']:.2f} [{low:.2f} – {high:.2f}]"


# Why a row stopped taking pairs, in its cell (bench/stopping.py).
STOPPED = {"narrow enough": "within target", "its most pairs": "at its most", "its share of the time spent":
           "**out of time**"}


def pairs_cell(pairs):
    cell = f"{pairs['complete']} of {pairs['of']}"
    if pairs.get("stopped"):
        cell += f", {STOPPED.get(pairs['stopped'], pairs['stopped'])}"
    return cell


def ipf_cell(row):
    counts = row.get("instructions_per_frame", {})
    if not counts:
        return "–"
    cell = " / ".join(f"{counts[c]:,}" if counts.get(c) else "–" for c in ("program", "floor"))
    counted_on = counts.get("counted_on")
    return cell + (f" (as on {counted_on})" if counted_on and counted_on != row["label"] else "")


def share_cell(s):
    return f"{s['share_of_limit']:.2f}" if s.get("share_of_limit") else "–"


def main_table(results, started=True):
    head = "| window system |" + (" started as |" if started else "")
    lines = [head + " boxbench, median FPS (lowest – highest) | its floor, median FPS (lowest – highest) "
             "| boxbench / floor, paired: median [95 % interval] | complete pairs of those taken, and why it "
             "stopped | boxbench as a share of the in-memory limit | instructions per frame: boxbench / floor |",
             "|---|" + ("---|" if started else "") + "---:|---:|---:|---:|---:|---:|"]
    for row in results["rows"]:
        lead = f"| {row['label']} |" + (f" {row['started']} |" if started else "")
        if row["not_run"]:
            lines.append(lead + f" not run: {row['not_run']} | | | | | |")
            continue
        s = row["statistics"]
        if "memory" in s:
            lines.append(lead + f" – | the limit: {rates_cell(s['memory'])} | – | {counts_cell(s['memory'])} runs "
                                f"| 1 | – |")
            continue
        pairs = s.get("pairs", {"complete": 0, "of": 0})
        lines.append(lead + f" {rates_cell(s.get('program'))} | {rates_cell(s.get('floor'))} | {ratio_cell(pairs)} "
                            f"| {pairs_cell(pairs)} | {share_cell(s)} | {ipf_cell(row)} |")
    return lines


def ratio_of(summary, other):
    return f"{summary['median'] / other['median']:.3g}" if summary.get("median") and other.get("median") else "–"


def extras_table(results):
    lines = ["| window system | what | rate, median FPS (lowest – highest) | complete runs | against the floor's "
             "median | against boxbench's median |", "|---|---|---:|---:|---:|---:|"]
    for row in results["rows"]:
        s = row.get("statistics", {})
        for case, summary in s.items():
            if case in EXTRAS:
                against = [ratio_of(summary, s.get(of, {})) for of in ("floor", "program")]
                lines.append(f"| {row['label']} | {EXTRAS[case]} | {rates_cell(summary)} | {counts_cell(summary)} "
                             f"| {against[0]} | {against[1]} |")
    return lines if len(lines) > 2 else []


def cores_table(results):
    """Where each process of one run of each row ran: boxbench's first
    complete run (the memory row's first run)."""
    lines = ["| window system | process | role | allowed cores | last ran on |", "|---|---|---|---:|---:|"]
    for row in results["rows"]:
        run = next((r for r in row["runs"] if r["case"] in ("program", "memory") and r["cores"]), None)
        for p in run["cores"] if run else []:
            allowed = ", ".join(str(c) for c in p["allowed"])
            lines.append(f"| {row['label']} | {p['name']} ({p['pid']}) | {p['role']} | {allowed} | {p['last']} |")
    return lines if len(lines) > 2 else []


def window_system_rows(results):
    """The rows of a window system with their pairs: not the limit's row,
    whose boxbench is the ceiling they are read against."""
    return [r for r in results["rows"]
            if not r["not_run"] and not stats.is_limit(r) and "pairs" in r.get("statistics", {})]


# A floor makes boxbench's calls and nothing else, so boxbench cannot be
# faster than a floor that is one: where it is, the floor is at fault.
FLOOR_BEATEN = (": a fault of its floor, which is then not the least client of the same calls, so the ratio "
                "there measures the floor, not boxbench.")


def verdict(results):
    """What the rows let one say, and not more: which window system draws
    these boxes fastest here, and what boxbench costs on each, read from the
    intervals of its paired ratio."""
    rows = window_system_rows(results)
    measured = [r for r in rows if not r["emulated"] and r["statistics"].get("program", {}).get("median")]
    ranked = sorted((r for r in measured if r["key"] not in BROWSERS), key=median, reverse=True)
    text = []
    if ranked:
        best = ranked[0]
        share = best["statistics"].get("share_of_limit")
        first = (f"On this machine {best['label']} drew these boxes fastest of the window systems "
                 f"({fps(median(best))} FPS")
        first += f", {share:.2f} of the in-memory limit)" if share else ")"
        if len(ranked) > 1:
            first += f"; the others reached, as a share of {best['label']}'s rate: " + ", ".join(
                f"{r['label']} {share_text(median(r) / median(best))}" for r in ranked[1:])
        text.append(first + ".")
    for browser in (r for r in measured if r["key"] in BROWSERS):
        text.append(browser_sentence(browser, ranked))
    readings = {}
    for row in rows:
        pairs = row["statistics"]["pairs"]
        if "interval" in pairs:
            kind, said = stats.reading(pairs["interval"])
            readings.setdefault(kind, []).append((row["label"], said))
    if readings.get("none"):
        text.append(f"boxbench costs nothing measurable on {join(l for l, _ in readings['none'])}: "
                    "the 95 % interval of its paired ratio includes 1.0.")
    where = {"short": "its 95 % interval lies wholly below 0.97",
             "slight": "its 95 % interval lies below 1.0 but reaches above 0.97",
             "faster": "its 95 % interval lies wholly above 1.0"}
    for kind in ("short", "slight", "faster"):
        for label, said in readings.get(kind, []):
            text.append(f"On {label} boxbench {said} ({where[kind]})"
                        + (FLOOR_BEATEN if kind == "faster" else "."))
    few = [r["label"] for r in rows if "interval" not in r["statistics"]["pairs"]]
    if few:
        text.append(f"Too few complete pairs for a ratio: {join(few)}.")
    return " ".join(text)


def share_text(share):
    """Two decimals, or two digits where that would show 0.00."""
    return f"{share:.2f}" if share >= 0.1 else f"{share:.2g}"


def median(row):
    return row["statistics"]["program"]["median"]


def browser_sentence(browser, window_systems):
    """The browser's canvas beside the window systems of the same run."""
    said = f"In a web browser, {browser['label']}, boxbench drew them at {fps(median(browser))} FPS"
    share = browser["statistics"].get("share_of_limit")
    if window_systems:
        best = window_systems[0]
        slower = [r for r in window_systems if median(r) < median(browser)]
        beaten = ("every window system here" if len(slower) == len(window_systems) else
                  "none of the window systems here" if not slower else
                  f"{len(slower)} of the {len(window_systems)} window systems here")
        said += f", {median(browser) / median(best):.2f} times {best['label']}'s rate: faster than {beaten}"
    return said + (f" ({share:.2f} of the in-memory limit)." if share else ".")


def join(items):
    items = list(items)
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


def header(results):
    m = results["method"]
    runs = f"{m['extra_runs']} run{'s' if m['extra_runs'] != 1 else ''}"
    if "pairs" in m:  # results of the fixed number of pairs, before rows stopped by themselves
        pairs = f"{m['pairs']} pairs per row"
        interval = f"a bootstrap of the median paired ratio ({m['resamples']} draws)"
    else:
        pairs = (f"each row took pairs until the {m['level'] * 100:.0f} % interval of its median paired ratio had "
                 f"each end within ±{m['target'] * 100:.0f} % of the median, from {m['least_pairs']} complete "
                 f"pairs to its most, or its share of the time was spent")
        interval = ("two of the row's ratios, the same number in from each end, chosen for all the looks a row "
                    "may take together (bench/README.md, Intervals)")
    return [f"Measured by `make bench` on {results['measured']}, at commit {results['commit']}, in "
            f"{results['minutes']:.0f} minutes: {pairs}, boxbench and its floor in turns A B B A; {runs} of each "
            f"extra case in a block of their own afterwards; {m['cores']}. Only complete runs count; the interval "
            f"is {interval}."]


def notes(results):
    return [f"{r['label']}: {r['note']}." for r in results["rows"] if r["note"] and not r["not_run"]]


def runs_list(results):
    lines = ["Every run (block and index: rate, or why it failed; voluntary / involuntary context switches of "
             "the client; seconds):", ""]
    for row in results["rows"]:
        for case in row["cases"]:
            listed = []
            for r in (r for r in row["runs"] if r["case"] == case):
                what = f"{r['rate']:.1f}" if r["complete"] else f"FAILED ({r['failure']})"
                listed.append(f"{r['block']} {r['index']}: {what} ({r['voluntary_switches']} / "
                              f"{r['involuntary_switches']}; {r['seconds']} s)")
            if listed:
                lines.append(f"- {row['label']}, {case}: " + ", ".join(listed))
    return lines


def write_results_md(results, path):
    text = header(results) + [""] + main_table(results) + [""]
    said = verdict(results)
    if said:
        text += [said, ""]
    extras = extras_table(results)
    if extras:
        text += ["The extra cases, measured after the pairs:", ""] + extras + [""]
    cores = cores_table(results)
    if cores:
        text += ["Where the processes of one run of each row ran (boxbench's first run; the driver sweeps its "
                 "processes onto their cores during every run):", ""] + cores + [""]
    text += notes(results) + ["", results["machine"], ""] + runs_list(results)
    with open(path, "w") as f:
        f.write("\n".join(text) + "\n")


def small_table(results):
    """The README's table: each row's boxbench and its cost beside its
    floor, and no more; every other column is in results.md's."""
    lines = ["| window system | boxbench, median FPS | boxbench / its floor, paired [95 % interval] |",
             "|---|---:|---:|"]
    for row in results["rows"]:
        s = row["statistics"]
        if row["not_run"]:
            lines.append(f"| {row['label']} | not run | |")
        elif "memory" in s:
            lines.append(f"| {row['label']} | the limit: {fps(s['memory'].get('median'))} | – |")
        else:
            program = s.get("program") or {}
            median = fps(program["median"]) if program.get("complete") else "no complete run"
            lines.append(f"| {row['label']} | {median} | {ratio_cell(s.get('pairs', {}))} |")
    return lines


def readme_block(results, results_link):
    """A small table and a few sentences; everything else is in results.md."""
    lines = small_table(results) + [""]
    said = summary(results)
    lines += [said + f" Every row's reading, the notes, every run and the machine: [{results_link}]({results_link}); "
              "the method: [bench/README.md](bench/README.md)."]
    return lines


def summary(results):
    """The fastest window system and what boxbench costs beside its floor,
    in two sentences."""
    rows = window_system_rows(results)
    ranked = sorted((r for r in rows if not r["emulated"] and r["key"] not in BROWSERS
                     and r["statistics"].get("program", {}).get("median")), key=median, reverse=True)
    text = []
    if ranked:
        best = ranked[0]
        text.append(f"Measured on {results['measured'][:10]} in {results['minutes']:.0f} minutes: "
                    f"{best['label']} drew the boxes fastest of the window systems here ({fps(median(best))} FPS).")
    readings = [stats.reading(r["statistics"]["pairs"]["interval"])[0] for r in rows
                if "interval" in r["statistics"]["pairs"]]
    if readings:
        none, short = readings.count("none"), readings.count("short") + readings.count("slight")
        faster = readings.count("faster")
        text.append(f"Beside its floor, boxbench costs nothing measurable on {none} of the {len(readings)} rows "
                    f"with an interval (it includes 1.0) and falls short on {short}"
                    + (f", and beats it on {faster}, a fault of {'that floor' if faster == 1 else 'those floors'}."
                       if faster else "."))
    return " ".join(text)


def update_readme(results, path, results_link="bench/results.md"):
    text = open(path).read()
    if BEGIN not in text or END not in text:
        return False
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n" + "\n".join(readme_block(results, results_link)) + "\n" + END + tail)
    return True


def written_paths(out, name="results"):
    """results.json, results.md and the chart, under the name given."""
    chart = "bench" if name == "results" else name
    return (os.path.join(out, name + ".json"), os.path.join(out, name + ".md"),
            os.path.join(out, chart + ".png"))
