#!/usr/bin/python3
"""The first Steiner trees a probe listed, against the half perimeter and
the rectilinear spanning tree of the same points.

    steiner_check.py TREES [SCALE]

TREES holds "net NAME LENGTH" and, per segment, "seg x1 y1 x2 y2 K1 K2"
(K "p<n>" a pin's port, "s<n>" a Steiner point).  Prints one line
"nets N short S mismatch M steiner T hpwl H mst R": S nets whose tree is
shorter than the half perimeter of their pins' chosen ports, M nets whose
length is not the sum of their segments' Manhattan lengths, and the totals
of the tree lengths, the half perimeters and scipy's minimum spanning trees
over the chosen ports (Manhattan distances), in user units when the
internal units per user unit SCALE is given.  Then one line per short net.
"""
import sys

import numpy as np
from scipy.sparse.csgraph import minimum_spanning_tree


def mst_length(points):
    if len(points) < 2:
        return 0.0
    p = np.array(points, dtype=float)
    d = np.abs(p[:, None, 0] - p[None, :, 0]) + np.abs(p[:, None, 1] - p[None, :, 1])
    # Coincident points would read as missing edges: nudge them apart.
    d[d == 0] = 1e-9
    np.fill_diagonal(d, 0)
    return float(minimum_spanning_tree(d).sum())


def main():
    nets = []
    for line in open(sys.argv[1]):
        w = line.split()
        if not w:
            continue
        if w[0] == "net":
            nets.append({"name": w[1], "length": float(w[2]), "segs": []})
        elif w[0] == "seg":
            nets[-1]["segs"].append((int(w[1]), int(w[2]), int(w[3]), int(w[4]), w[5], w[6]))
    short, mismatch, total, hpwl, mst = [], 0, 0.0, 0.0, 0.0
    for net in nets:
        points = set()
        length = 0
        for x1, y1, x2, y2, k1, k2 in net["segs"]:
            length += abs(x1 - x2) + abs(y1 - y2)
            if k1[0] == "p":
                points.add((x1, y1))
            if k2[0] == "p":
                points.add((x2, y2))
        if abs(length - net["length"]) > 1e-6:
            mismatch += 1
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        h = (max(xs) - min(xs) + max(ys) - min(ys)) if points else 0
        total += net["length"]
        hpwl += h
        mst += mst_length(sorted(points))
        if net["length"] < h:
            short.append("%s %g < %g" % (net["name"], net["length"], h))
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    print("nets %d short %d mismatch %d steiner %.3f hpwl %.3f mst %.3f"
          % (len(nets), len(short), mismatch, total / scale, hpwl / scale, mst / scale))
    for s in short:
        print(s)


if __name__ == "__main__":
    main()
