#!/usr/bin/env python3
"""Judges the global router's region-graph searches by the graph's connected
components (scipy): a search must succeed exactly when its two nodes are
connected, and the nodes of the pins must all lie in one component.  Input:
the probe's "edge A B", "pin A" and "pair A B RESULT" lines."""
import sys

import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components

edges, pairs, pins = [], [], []
for line in open(sys.argv[1]):
    w = line.split()
    if w and w[0] == "edge":
        edges.append((int(w[1]), int(w[2])))
    elif w and w[0] == "pin":
        pins.append(int(w[1]))
    elif w and w[0] == "pair":
        pairs.append((int(w[1]), int(w[2]), int(w[3])))
size = 1 + max([max(a, b) for a, b in edges] + [max(a, b) for a, b, _ in pairs] + pins)
rows = np.array([a for a, _ in edges]), np.array([b for _, b in edges])
graph = coo_matrix((np.ones(len(edges)), rows), shape=(size, size))
_, label = connected_components(graph, directed=False)
mismatch = sum(1 for a, b, r in pairs if (label[a] == label[b]) != (r == 1))
routed = sum(1 for _, _, r in pairs if r == 1)
print(f"pairs {len(pairs)} routed {routed} mismatch {mismatch} pins {len(pins)} pin_components "
      f"{len(set(label[p] for p in pins))}")
