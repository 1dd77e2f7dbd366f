"""Medians, the paired ratio's interval, and a row's statistics.

The interval is a percentile bootstrap of the median over the pairs: the
pairs are drawn again with replacement many times, each draw gives a
median, and the middle 95 % of those medians is the interval. It needs no
assumption about how the runs spread (they do not spread normally here: a
run is either undisturbed or pushed off its core), only that the pairs are
alike and independent, which the pair order is there to make true. With
a fixed seed the same runs always give the same interval.
"""
import random
import statistics

from bench import schedule

RESAMPLES = 10000
SEED = 16
# Below this many complete pairs the bootstrap has too few distinct draws to
# say anything: the row reports that it has too few, not a ratio.
MIN_PAIRS = 5


def bootstrap_interval(values, level=0.95, resamples=RESAMPLES, seed=SEED):
    """(low, high): the percentile bootstrap interval of the median."""
    if not values:
        raise ValueError("no values to draw from")
    draw = random.Random(seed)
    n = len(values)
    medians = sorted(statistics.median(draw.choices(values, k=n)) for _ in range(resamples))
    tail = (1 - level) / 2
    low = medians[int(tail * resamples)]
    high = medians[min(resamples - 1, int((1 - tail) * resamples))]
    return low, high


def spread(rates):
    """Median, lowest and highest of the complete runs' rates."""
    if not rates:
        return None
    return {"median": statistics.median(rates), "min": min(rates), "max": max(rates), "complete": len(rates)}


def complete_rates(runs, case, block=None):
    return [r["rate"] for r in runs if r["case"] == case and r["complete"] and (block is None or r["block"] == block)]


def row_statistics(row):
    """What the tables and the chart show for one row of results.json."""
    runs = row["runs"]
    stats = {}
    for case in row["cases"]:
        counted = [r for r in runs if r["case"] == case]
        summary = spread(complete_rates(runs, case)) or {"complete": 0}
        summary["runs"] = len(counted)
        stats[case] = summary
    if "program" in row["cases"] and "floor" in row["cases"]:
        ratios = schedule.paired_ratios(runs)
        planned = len({r["index"] for r in runs if r["block"] == "pairs"})
        pairs = {"complete": len(ratios), "of": planned, "ratios": ratios}
        if len(ratios) >= MIN_PAIRS:
            pairs["median"] = statistics.median(ratios)
            pairs["interval"] = list(bootstrap_interval(ratios))
        else:
            pairs["too_few"] = f"only {len(ratios)} of {planned} pairs complete (at least {MIN_PAIRS} needed)"
        stats["pairs"] = pairs
        floor = stats["floor"].get("median")
        for case, summary in stats.items():
            if case not in ("program", "floor", "pairs") and floor and summary.get("median"):
                summary["against_floor"] = summary["median"] / floor
    return stats


def add_shares_of_limit(rows, limit_key="memory"):
    """Each row's boxbench median as a share of the in-memory limit's."""
    limit = next((r for r in rows if r["key"] == limit_key and not r["not_run"]), None)
    limit_median = limit and limit["statistics"].get("memory", {}).get("median")
    for row in rows:
        program = row.get("statistics", {}).get("program", {}).get("median")
        if limit_median and program:
            row["statistics"]["share_of_limit"] = program / limit_median


def reading(interval, short_of=0.97):
    """What an interval of boxbench's paired ratio lets one say, as
    (kind, text): "none" when it includes 1.0, "short" when it lies wholly
    below 1.0 (by how much), "faster" when wholly above."""
    low, high = interval
    if low <= 1.0 <= high:
        return "none", "costs nothing measurable"
    if high < 1.0:
        least, most = (1 - high) * 100, (1 - low) * 100
        text = f"falls short of its floor by {least:.1f} to {most:.1f} %"
        if high < short_of:
            return "short", text
        return "slight", text
    return "faster", f"runs {(low - 1) * 100:.1f} to {(high - 1) * 100:.1f} % faster than its floor"
