"""When a row has taken enough pairs.

A row takes pairs until the interval of its median paired ratio has each
end within its target of the median, looked at after every pair from its
least number of complete pairs on; at its most pairs, or once the next pair
would overrun its share of the bench's time, it stops with what it has and
says which. The interval stays honest whichever way the row stops: it is
made for all the looks the row may take together (bench/stats.py).
"""
from dataclasses import asdict, dataclass

from bench import stats

NARROW = "narrow enough"
MOST = "its most pairs"
TIME = "its share of the time spent"


@dataclass
class Stopping:
    least: int = stats.LEAST_PAIRS
    most: int = stats.MOST_PAIRS
    seconds: float = 0  # the row's share of the bench's time for its pairs; 0 for no limit
    target: float = stats.TARGET
    scaled: bool = True  # whether the share shrinks when time runs short; if not, it is kept whole

    def describe(self):
        return asdict(self)


def reason_to_stop(stopping, ratios, pairs_taken, seconds_spent, last_pair_seconds):
    """Why the row takes no more pairs, or "" while it goes on. ratios: the
    complete pairs' ratios so far; pairs_taken counts failed pairs too."""
    bounds = {"least": stopping.least, "most": stopping.most}
    if stats.narrow_enough(ratios, stopping.target, **bounds):
        return NARROW
    if len(ratios) >= stopping.most or pairs_taken >= stopping.most:
        return MOST
    if stopping.seconds and seconds_spent + last_pair_seconds > stopping.seconds:
        return TIME
    return ""
