"""Medians, the paired ratio's interval, when a row has enough pairs, and a
row's statistics.

The interval of the median pair ratio is made of two of the ratios
themselves, the k-th lowest and the k-th highest. For pairs that are alike
and independent (what the pair order is there to make true), whether it
misses the true median depends only on how many ratios fell below that
median, a count that grows like a fair coin's heads whatever the ratios'
spread. That makes its coverage exact and free of any assumption about how
runs spread (not normally here: a run is either undisturbed or pushed off
its core).

A row looks at its interval after every complete pair from LEAST_PAIRS on
and stops once it is narrow enough. Checked so often, an interval of 95 %
at each look would miss more than one time in twenty at the look a row
stops on, since stopping favours the looks where the ratios happen to
agree. So k is chosen for all the looks a row may make together: the
chance that the interval misses the true median at any look from
LEAST_PAIRS to the row's most pairs is at most 5 %, worked out exactly on
the coin's count, and then so is the chance that it misses at whichever
look the row stops on, for any rule of stopping.
"""
import functools
import statistics
from math import comb

from bench import schedule

LEVEL = 0.95
# The interval's narrowest width worth stopping for: each end within 2 % of
# the median.
TARGET = 0.02
# Before this many complete pairs no interval is looked at: with k = 1 (the
# lowest and highest ratio) and every look from here on, 8 is the least
# that leaves room for the 95 % over all looks.
LEAST_PAIRS = 8
MOST_PAIRS = 30


def below_at_most(n, k):
    """The chance that at most k of n fair coins come up heads."""
    return sum(comb(n, j) for j in range(k + 1)) / 2 ** n


def order_index(n, miss):
    """The largest k whose interval, the k-th lowest to the k-th highest of
    n, misses the median with at most the chance `miss` at one look; 0
    where even the lowest and highest do not reach that."""
    k = 0
    while k < n // 2 and 2 * below_at_most(n, k) <= miss:
        k += 1
    return k


def chance_of_any_miss(indices):
    """The exact chance that the interval misses the true median at one or
    more looks, indices: {pairs: k}; pairs are looked at in order, and the
    count of ratios below the median walks up by one with chance 1/2 at
    each pair."""
    counts, missed = {0: 1.0}, 0.0
    for n in range(1, max(indices) + 1):
        walked = {}
        for below, chance in counts.items():
            for after in (below, below + 1):
                walked[after] = walked.get(after, 0.0) + chance / 2
        counts = walked
        k = indices.get(n, 0)
        if k:
            for below in [b for b in counts if b <= k - 1 or b >= n - k + 1]:
                missed += counts.pop(below)
    return missed


@functools.lru_cache(maxsize=None)
def look_indices(least=LEAST_PAIRS, most=MOST_PAIRS, level=LEVEL):
    """{pairs: k} for every look from `least` to `most` complete pairs, so
    that all looks together miss with at most the chance 1 - level: one
    level per look, the strictest that holds, found by halving."""
    def indices(miss):
        return {n: order_index(n, miss) for n in range(least, most + 1)}
    if most < least:
        return {}
    low, high = 0.0, 1 - level
    for _ in range(40):
        middle = (low + high) / 2
        if chance_of_any_miss(indices(middle)) <= 1 - level:
            low = middle
        else:
            high = middle
    return indices(low)


def median_interval(values, least=LEAST_PAIRS, most=MOST_PAIRS, level=LEVEL):
    """(low, high), the interval of the median at the look len(values) of
    a row with these bounds, or None before its first look (or where even
    the lowest and highest are not enough)."""
    n = len(values)
    k = look_indices(least, most, level).get(min(n, most), 0) if n >= least else 0
    if not k:
        return None
    ordered = sorted(values)
    return ordered[k - 1], ordered[n - k]


def narrow_enough(values, target=TARGET, **bounds):
    """Whether the interval has each end within `target` of the median."""
    interval = median_interval(values, **bounds)
    if not interval:
        return False
    middle = statistics.median(values)
    return middle - interval[0] <= target * middle and interval[1] - middle <= target * middle


def spread(rates):
    """Median, lowest and highest of the complete runs' rates."""
    if not rates:
        return None
    return {"median": statistics.median(rates), "min": min(rates), "max": max(rates), "complete": len(rates)}


def complete_rates(runs, case, block=None):
    return [r["rate"] for r in runs if r["case"] == case and r["complete"] and (block is None or r["block"] == block)]


def pair_statistics(runs, stopping):
    """The pairs' ratios, their median and interval (or why there is none),
    and the rates per second of the pairs' time. stopping: the row's
    bounds and why it stopped, as the driver records them."""
    ratios = schedule.paired_ratios(runs)
    planned = len({r["index"] for r in runs if r["block"] == "pairs"})
    pairs = {"complete": len(ratios), "of": planned, "ratios": ratios}
    bounds = {"least": stopping.get("least", LEAST_PAIRS), "most": stopping.get("most", MOST_PAIRS)}
    interval = median_interval(ratios, **bounds)
    if interval:
        pairs["median"] = statistics.median(ratios)
        pairs["interval"] = list(interval)
    else:
        pairs["too_few"] = (f"only {len(ratios)} of {planned} pairs complete (at least {bounds['least']} "
                            f"needed)")
    pairs.update({key: stopping[key] for key in ("stopped", "target") if key in stopping})
    return pairs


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
        stats["pairs"] = pair_statistics(runs, row.get("stopping", {}))
        floor = stats["floor"].get("median")
        for case, summary in stats.items():
            if case not in ("program", "floor", "pairs") and floor and summary.get("median"):
                summary["against_floor"] = summary["median"] / floor
    return stats


def is_limit(row):
    """Whether a row is the machine's ceiling rather than a window system:
    it says so (bench/rows.py), or in results made before rows said it,
    it is the memory row."""
    return row.get("limit", row["key"] == "memory")


def limit_median(rows):
    """The in-memory limit: bench/pixman_limit's median, the floor of the
    limit's row (its only case, "memory", in results made before boxbench
    had a memory backend to pair with it)."""
    limit = next((r for r in rows if is_limit(r) and not r["not_run"]), None)
    statistics = limit["statistics"] if limit else {}
    return (statistics.get("floor") or statistics.get("memory") or {}).get("median")


def add_shares_of_limit(rows):
    """Each row's boxbench median as a share of the in-memory limit's."""
    limit_median_ = limit_median(rows)
    for row in rows:
        program = row.get("statistics", {}).get("program", {}).get("median")
        if limit_median_ and program:
            row["statistics"]["share_of_limit"] = program / limit_median_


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
