#!/usr/bin/python3
"""Point sets with the total length of their rectilinear minimum spanning
tree from scipy.

Writes to the file named on the command line (or standard output) one
record per case:

    case <name> <points> <total>
    <x> <y>                                       (one line per point)

The total is scipy's minimum_spanning_tree over the complete graph of the
points with Manhattan distances.  scipy takes a zero entry for a missing
edge, so equal points are merged first: they join at length 0.

    mst_cases.py [out]                    the random sets (tests/data/wirlex/mst_cases.txt)
    mst_cases.py --points FILE [out]      per set k of the "k x y" lines of FILE,
                                          a line "k total"
"""
import argparse
import sys

import numpy as np
from scipy.sparse.csgraph import minimum_spanning_tree
from scipy.spatial.distance import cdist


def total_length(points):
    unique = np.unique(np.asarray(points, dtype=float), axis=0)
    if len(unique) < 2:
        return 0.0
    return float(minimum_spanning_tree(cdist(unique, unique, metric="cityblock")).sum())


def cases():
    rng = np.random.default_rng(20261216)
    # (name, points, coordinate range): the small ranges give many equal points.
    for name, n, span in [("crowded601", 601, 40), ("wide1000", 1000, 1000000),
                          ("grid2500", 2500, 120), ("wide5000", 5000, 200000)]:
        yield name, rng.integers(0, span, size=(n, 2)).astype(float)
    # Half units and a line of points.
    yield "halves700", rng.integers(0, 4000, size=(700, 2)) / 2.0
    line = np.zeros((900, 2))
    line[:, 0] = rng.integers(0, 5000, size=900)
    yield "line900", line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?")
    parser.add_argument("--points")
    args = parser.parse_args()
    out = open(args.out, "w") if args.out else sys.stdout
    if args.points:
        sets = {}
        with open(args.points) as f:
            for line in f:
                k, x, y = line.split()
                sets.setdefault(int(k), []).append((float(x), float(y)))
        for k in sorted(sets):
            out.write("%d %.6f\n" % (k, total_length(sets[k])))
        return
    for name, points in cases():
        out.write("case %s %d %.6f\n" % (name, len(points), total_length(points)))
        for x, y in points:
            out.write("%r %r\n" % (x, y))


if __name__ == "__main__":
    main()
