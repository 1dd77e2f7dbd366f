"""The order of a row's runs, and which runs make a pair.

boxbench (A) and its floor (B) run in a block of their own, A B B A A B B A
... (as many pairs as the row takes: bench/stopping.py): each pair is two neighbouring runs, and the one that goes first
alternates, so whatever a run leaves behind (a warm cache, a busy server, the
scheduler's guesses) falls on A and on B alike. The extra cases (the
server's limit, a round trip per frame, the paced floor) come afterwards in
a block of their own, taking turns the same way, so none of them runs
between the two runs of a pair.
"""


def pair_order(pair):
    """The two cases of pair number `pair`, boxbench first in odd pairs."""
    return ("program", "floor") if pair % 2 else ("floor", "program")


def pair_block(pairs):
    """[(pair, case)] for `pairs` pairs of "program" and "floor"."""
    return [(pair, case) for pair in range(1, pairs + 1) for case in pair_order(pair)]


def extra_block(names, runs):
    """[(round, name)]: every extra case `runs` times, A B C, C B A, ..."""
    order = []
    for round_ in range(1, runs + 1):
        turn = names if round_ % 2 else list(reversed(names))
        order += [(round_, name) for name in turn]
    return order


def paired_ratios(runs):
    """boxbench's rate over its floor's for every pair whose two runs are
    complete. runs: dicts with "block", "index", "case" and "complete" and
    "rate", as the driver records them; a pair with a failed run is left
    out whole, never matched with a run of another pair."""
    pairs = {}
    for run in runs:
        if run["block"] == "pairs":
            pairs.setdefault(run["index"], {})[run["case"]] = run
    ratios = []
    for index in sorted(pairs):
        program, floor = pairs[index].get("program"), pairs[index].get("floor")
        if program and floor and program["complete"] and floor["complete"]:
            ratios.append(program["rate"] / floor["rate"])
    return ratios
