#!/usr/bin/python3
"""Constraint graphs with their longest-path positions from scipy.

Writes to the file named on the command line one record per case:

    case <name> <nodes> <origin>
    edge <from> <to> <weight>          (graph edges, weight >= 0, from < to)
    ledge <from> <to> <weight>         (left edges, weight <= 0, either way)
    expect cycle                       (scipy finds a negative cycle)
    expect <V1> <V2> ... <Vn>          (otherwise: the positions)

Nodes are numbered 1..n.  Like the compactor's graphs every node also has
an edge of weight 0 from the source and one to the sink; the source sits
at the origin.  A position is the longest path from the source, computed
as scipy's Bellman-Ford distance on the negated weights (a left edge
from -> to of weight w asks V[to] >= V[from] + w, an edge like the others).
"""
import random
import sys

import numpy as np
from scipy.sparse.csgraph import NegativeCycleError, bellman_ford, csgraph_from_dense


def positions(n, origin, edges):
    """Longest paths from the source (node 0) or None on a positive cycle."""
    m = np.full((n + 1, n + 1), np.inf)
    for v in range(1, n + 1):
        m[0, v] = 0.0
    for a, b, w in edges:
        m[a, b] = min(m[a, b], -w)  # the longest of parallel edges
    graph = csgraph_from_dense(m, null_value=np.inf)
    try:
        dist = bellman_ford(graph, directed=True, indices=0)
    except NegativeCycleError:
        return None
    return [origin - dist[v] for v in range(1, n + 1)]


def make_case(rng, n, nedges, nledges, slackness):
    edges, ledges = [], []
    for _ in range(nedges):
        a = rng.randint(1, n - 1)
        b = rng.randint(a + 1, n)
        edges.append((a, b, float(rng.randint(0, 20))))
    for _ in range(nledges):
        a, b = rng.sample(range(1, n + 1), 2)
        # Tight left edges mostly hold; loose ones (large |w|) always do.
        ledges.append((a, b, -float(rng.randint(0, slackness))))
    return edges, ledges


def main():
    out = open(sys.argv[1], "w") if len(sys.argv) > 1 else sys.stdout
    rng = random.Random(65)
    shapes = [(3, 3, 1, 5), (6, 10, 2, 40), (8, 14, 3, 30), (12, 30, 4, 60), (20, 50, 6, 120), (40, 120, 10, 300)]
    count = 0
    for n, ne, nl, slack in shapes:
        for rep in range(5):
            edges, ledges = make_case(rng, n, ne, nl, slack)
            origin = float(rng.choice([0, 0, 7, -3]))
            want = positions(n, origin, edges + ledges)
            count += 1
            print("case g%d %d %g" % (count, n, origin), file=out)
            for a, b, w in edges:
                print("edge %d %d %g" % (a, b, w), file=out)
            for a, b, w in ledges:
                print("ledge %d %d %g" % (a, b, w), file=out)
            if want is None:
                print("expect cycle", file=out)
            else:
                print("expect " + " ".join("%g" % v for v in want), file=out)
    # The unit case of a consistent and an inconsistent pair.
    print("case pair_ok 2 0\nedge 1 2 10\nledge 2 1 -10\nexpect 0 10", file=out)
    print("case pair_bad 2 0\nedge 1 2 10\nledge 2 1 -5\nexpect cycle", file=out)


if __name__ == "__main__":
    main()
