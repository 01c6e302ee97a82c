#!/usr/bin/python3
"""Pin x slot assignment cases with their optima from scipy.

Writes to the file named on the command line (or standard output) one
record per case:

    case <name> <pins> <slots> <optimum>
    x <slot x ...>
    penalty <slot penalty ...>
    pin <lo> <hi> <ranges> <first> <last> ...     (one line per pin)
    row <cost ...>                                (one line per pin)

Slots come in spans of neighbouring slots; a pin's candidate ranges are
the spans near it.  Every cost is at least the distance from the slot to
the pin's x-range, plus the slot's penalty outside the candidate ranges,
as the router's costs are.  The optimum is scipy's linear_sum_assignment
on the same matrix.

    assign_cases.py [out] [--pins N --slots M --seed S]  one large distance case
"""
import argparse
import sys

import numpy as np
from scipy.optimize import linear_sum_assignment


def spans_of(m, rng, longest):
    """Slot index ranges [first, last] (0-based) cutting 0..m-1."""
    spans, first = [], 0
    while first < m:
        last = min(m - 1, first + int(rng.integers(0, longest)))
        spans.append((first, last))
        first = last + 1
    return spans


def make_case(name, n, m, rng, kind):
    pitch = 10.0
    if kind == "square_grid":
        xs = np.arange(m, dtype=float) * pitch
    else:
        gaps = rng.uniform(0.2, 2.0, m) * pitch
        xs = np.cumsum(gaps)
    if kind == "ties":
        xs = np.round(xs / pitch) * pitch
    spans = spans_of(m, rng, 6)
    width = xs[-1] - xs[0] + pitch
    penalty = np.full(m, pitch * m)
    lo = np.sort(rng.uniform(xs[0] - pitch, xs[0] + width, n))
    hi = lo + rng.uniform(0, 2 * pitch, n)
    if kind == "ties":
        lo, hi = np.round(lo / pitch) * pitch, np.round(hi / pitch) * pitch
    cost = np.zeros((n, m))
    ranges = []
    for i in range(n):
        gap = np.maximum(0.0, np.maximum(lo[i] - xs, xs - hi[i]))
        centre = (lo[i] + hi[i]) / 2
        near = sorted(spans, key=lambda s: min(abs(xs[s[0]] - centre), abs(xs[s[1]] - centre)))
        reach = 1 if kind == "penalty" else 2
        mine = sorted(near[:reach])
        inside = np.zeros(m, dtype=bool)
        for a, b in mine:
            inside[a:b + 1] = True
        c = gap + np.where(inside, 0.0, penalty)
        if kind == "random":
            c = c + rng.uniform(0, 1000, m)
        if kind == "ties":
            c = np.round(c)
        cost[i] = c
        ranges.append(mine)
    rows, cols = linear_sum_assignment(cost)
    best = float(cost[rows, cols].sum())
    return name, n, m, xs, penalty, lo, hi, ranges, cost, best


def write(out, case):
    name, n, m, xs, penalty, lo, hi, ranges, cost, best = case
    out.write("case %s %d %d %r\n" % (name, n, m, best))
    out.write("x " + " ".join(repr(float(v)) for v in xs) + "\n")
    out.write("penalty " + " ".join(repr(float(v)) for v in penalty) + "\n")
    for i in range(n):
        out.write("pin %r %r %d" % (float(lo[i]), float(hi[i]), len(ranges[i])))
        for a, b in ranges[i]:
            out.write(" %d %d" % (a + 1, b + 1))
        out.write("\n")
    for i in range(n):
        out.write("row " + " ".join(repr(float(v)) for v in cost[i]) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?")
    parser.add_argument("--pins", type=int)
    parser.add_argument("--slots", type=int)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    if args.pins:
        cases = [make_case("distance", args.pins, args.slots, rng, "distance")]
    else:
        cases = [
            make_case("random", 60, 90, rng, "random"),
            make_case("distance", 120, 200, rng, "distance"),
            make_case("square", 80, 80, rng, "square_grid"),
            make_case("many_slots", 40, 400, rng, "distance"),
            make_case("ties", 100, 150, rng, "ties"),
            make_case("penalty", 100, 120, rng, "penalty"),
            make_case("one_pin", 1, 30, rng, "distance"),
        ]
    out = open(args.out, "w") if args.out else sys.stdout
    for c in cases:
        write(out, c)
    out.close()


if __name__ == "__main__":
    main()
