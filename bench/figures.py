"""How the benchmarks print what they measured: a figure as the median of its
runs with their range, and the ratio of ours to a reference with its goal."""

import math
import statistics


def ratio(ours, reference):
    """ours / reference, where a count of nothing against nothing is even."""
    if reference == 0:
        return 1.0 if ours == 0 else math.inf
    return ours / reference


def spread(values, digits=3):
    """'median (min to max)' of the values."""
    def number(value):
        return f"{value:.{digits}f}"
    return f"{number(statistics.median(values))} ({number(min(values))} to {number(max(values))})"


def ratios(ours, reference):
    """The ratio of the medians, and run by run (the n-th run of ours against
    the n-th of the reference, which ran beside it)."""
    return (ratio(statistics.median(ours), statistics.median(reference)),
            [ratio(a, b) for a, b in zip(ours, reference)])


def verdict(value, goal):
    return f"goal <= {goal}: {'met' if value <= goal else 'missed'}"
