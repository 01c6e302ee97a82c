#!/usr/bin/env python3
"""Judges the global router's region-graph searches against an exhaustive
shortest-path search of the same graph.

Input: the lines of the router's maze-cost probe (via, layer, node, edge,
barred, costs, pair, port, step).  A search's cost is the sum of its
steps' costs and, at the goal, the gap left between the wire's reach and
the goal's port box.  A step's cost depends on the box of the region the
wire can run through, and that box on the path before it, so the graph
searched here has one node per region-graph node and reach box; on it the
costs are static, and scipy's Dijkstra finds the cheapest path from the
source's port box to the goal.  For every pair the router routed, the
router's cost must be that one (within 1e-6, relative), and every entry and
exit point of its path must lie inside its region's box; its path,
stepped again here, must cost what the router says.

Prints per cost setting "costs K M pairs N routed R unroutable U mismatch
X above A below B retraced T outside O states S" (mismatches above and
below the cheapest, paths whose own cost differs), then a line per
fault."""
import sys
from collections import defaultdict

import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import dijkstra

EPS = 1e-5


def overlap_box(a, b):
    """The reach box a step's new node takes: its region box (a) met with
    the box it comes from (b); where they do not overlap, the gap between."""
    out = [0.0] * 4
    for k in (0, 1):
        lo, hi = max(a[k], b[k]), min(a[k + 2], b[k + 2])
        if lo > hi:
            lo, hi = hi, lo
        out[k], out[k + 2] = lo, hi
    return out


def step(reach, parent):
    """The reach box shrunk toward the parent's and the gaps dx, dy run."""
    box, gaps = list(reach), [0.0, 0.0]
    for k in (0, 1):
        lo, hi = max(box[k], parent[k]), min(box[k + 2], parent[k + 2])
        o = hi - lo
        gaps[k] = -o if o < 0 else 0.0
        if o >= 0:
            box[k], box[k + 2] = lo, hi
        elif abs(box[k + 2] - hi) <= EPS:
            box[k] = box[k + 2]
        elif abs(box[k] - lo) <= EPS:
            box[k + 2] = box[k]
    return tuple(box), gaps[0], gaps[1]


def gap(a, b):
    return max(0.0, max(a[0], b[0]) - min(a[2], b[2])) + max(0.0, max(a[1], b[1]) - min(a[3], b[3]))


def run_cost(direction, pitch, k, m, dx, dy):
    """The cost of running dx, dy on a layer beyond the gaps themselves:
    wrong-way travel times k and the extra factor m, each rounded half to
    even as rint rounds (arrays of steps or single values)."""
    wrong = np.where(direction == 1, dy * k,
                     np.where(direction == 2, dx * k,
                              np.where((direction == 0) | (direction == 16), dx * k + dy * k, 0.0)))
    return np.rint(wrong) + (np.rint(m * (dx + dy + pitch)) if m != 0 else 0.0)


class Graph:
    def __init__(self, lines):
        self.via, self.layers, self.nodes = 0.0, {}, {}
        self.adj, self.barred = defaultdict(list), set()
        self.settings = []  # (k, m, [pair records])
        pair = None
        for w in lines:
            if not w:
                continue
            if w[0] == "via":
                self.via = float(w[1])
            elif w[0] == "layer":
                self.layers[int(w[1])] = (int(w[2]), float(w[3]), int(w[4]))
            elif w[0] == "node":
                self.nodes[int(w[1])] = (int(w[2]), int(w[3]), tuple(map(float, w[4:8])))
            elif w[0] == "edge":
                a, b = int(w[1]), int(w[2])
                self.adj[a].append(b)
                self.adj[b].append(a)
            elif w[0] == "barred":
                self.barred.add((int(w[1]), int(w[2])))
            elif w[0] == "costs":
                self.settings.append((float(w[1]), float(w[2]), []))
            elif w[0] == "pair":
                pair = {"ends": (int(w[1]), int(w[2])), "result": int(w[3]), "cost": float(w[4]), "ports": {},
                        "steps": []}
                self.settings[-1][2].append(pair)
            elif w[0] == "port":
                pair["ports"][int(w[1])] = tuple(map(float, w[2:6]))
            elif w[0] == "step":
                pair["steps"].append((int(w[1]), int(w[2]), *map(float, w[3:7])))
        self.index, self.states, self.steps, self.graphs = {}, [], [], {}

    def moves(self, a):
        """The moves out of node a: (b, same layer)."""
        ra, la, _ = self.nodes[a]
        for b in self.adj[a]:
            rb, lb, _ = self.nodes[b]
            if ra != rb and (a, b) in self.barred:
                continue
            yield b, la == lb

    def state(self, node, box):
        key = (node, box)
        i = self.index.get(key)
        if i is None:
            i = self.index[key] = len(self.states)
            self.states.append(key)
            self.steps.append(None)
        return i

    def successors(self, i):
        """The steps out of state i (a node and a reach box), each as the
        next state, dx, dy, the layer reached and whether it stays on its
        layer; the same whatever the source, so kept."""
        if self.steps[i] is None:
            a, reach = self.states[i]
            out = []
            for b, flat in self.moves(a):
                start = overlap_box(self.nodes[b][2], reach if not flat else self.nodes[a][2])
                new, dx, dy = step(start, reach)
                out.append((self.state(b, new), dx, dy, self.nodes[b][1], flat))
            self.steps[i] = out
        return self.steps[i]

    def weight(self, dx, dy, layer, flat, k, m):
        if not flat:
            return dx + dy + self.via
        d, p, _ = self.layers[layer]
        return dx + dy + float(run_cost(np.array(d), p, k, m, dx, dy))

    def reached(self, source, box, goal):
        """The states reached from the source's port box (the goal's states
        end their paths) and the steps between them as arrays: from, to
        (local numbers), dx, dy, layer reached, same layer."""
        key = (source, box, goal)
        if key not in self.graphs:
            first = self.state(source, box)
            local, order, steps = {first: 0}, [first], []
            at = 0
            while at < len(order):
                i = order[at]
                at += 1
                if self.states[i][0] == goal and i != first:
                    continue
                here = local[i]
                for j, dx, dy, layer, flat in self.successors(i):
                    if j not in local:
                        local[j] = len(order)
                        order.append(j)
                    steps.append((here, local[j], dx, dy, layer, flat))
            columns = list(zip(*steps)) if steps else [[]] * 6
            self.graphs[key] = (order, *(np.array(c) for c in columns))
        return self.graphs[key]

    def cheapest(self, source, goal, ports, k, m):
        """The least cost from the source's port box to the goal's, with
        the number of states reached; None when the goal is out of reach."""
        order, rows, cols, dx, dy, layer, flat = self.reached(source, ports[source], goal)
        ends = [n for n in range(1, len(order)) if self.states[order[n]][0] == goal]
        if not ends:
            return None
        top = max(self.layers) + 1
        direction = np.array([self.layers.get(l, (0, 0.0, 0))[0] for l in range(top)])[layer]
        pitch = np.array([self.layers.get(l, (0, 0.0, 0))[1] for l in range(top)])[layer]
        run = run_cost(direction, pitch, k, m, dx, dy)
        w = dx + dy + np.where(flat, run, self.via)
        # The goal's states lead to a sink at the gap left to its port box.
        sink = len(order)
        rows = np.concatenate([rows, ends])
        cols = np.concatenate([cols, np.full(len(ends), sink)])
        data = np.concatenate([w, [gap(self.states[order[n]][1], ports[goal]) for n in ends]])
        # A zero cost is an edge too: a tiny offset per step keeps it in the
        # sparse matrix and is taken out again along the path found.  Of
        # parallel steps the cheapest counts.
        offset = 1e-9
        data = data + offset
        keep = np.lexsort((data, cols, rows))
        rows, cols, data = rows[keep], cols[keep], data[keep]
        first_of = np.ones(len(rows), dtype=bool)
        first_of[1:] = (rows[1:] != rows[:-1]) | (cols[1:] != cols[:-1])
        mat = csr_matrix((data[first_of], (rows[first_of], cols[first_of])), shape=(sink + 1, sink + 1))
        dist, pred = dijkstra(mat, directed=True, indices=0, return_predecessors=True)
        if not np.isfinite(dist[sink]):
            return None
        hops, at = 0, sink
        while at != 0:
            at, hops = pred[at], hops + 1
        return dist[sink] - hops * offset, len(order)

    def retrace(self, source, goal, ports, path, k, m):
        """The cost of the router's own path (nodes from the source on),
        stepped as the search steps; None when it makes a move the graph
        has not."""
        i, cost = self.state(source, ports[source]), 0.0
        for node in path[1:]:
            for j, dx, dy, layer, flat in self.successors(i):
                if self.states[j][0] == node:
                    i, cost = j, cost + self.weight(dx, dy, layer, flat, k, m)
                    break
            else:
                return None
        return cost + gap(self.states[i][1], ports[goal]) if self.states[i][0] == goal else None

    def outside(self, steps):
        bad = 0
        for n, _, ex, ey, xx, xy in steps:
            x1, y1, x2, y2 = self.nodes[n][2]
            for x, y in ((ex, ey), (xx, xy)):
                bad += not (x1 - 1e-6 <= x <= x2 + 1e-6 and y1 - 1e-6 <= y <= y2 + 1e-6)
        return bad


def order(graph, n):
    region, layer, _ = graph.nodes[n]
    return region, layer


def main():
    graph = Graph(line.split() for line in open(sys.argv[1]))
    for k, m, pairs in graph.settings:
        routed = unroutable = mismatch = above = below = retraced = outside = states = 0
        notes = []
        for p in pairs:
            a, b = p["ends"]
            source, goal = (a, b) if order(graph, a) < order(graph, b) else (b, a)
            found = graph.cheapest(source, goal, p["ports"], k, m)
            if found is None:
                unroutable += 1
                if p["result"] == 1:
                    mismatch += 1
                    notes.append(f"  {a} {b}: routed at {p['cost']}, no path exists")
                continue
            cost, count = found
            states = max(states, count)
            if p["result"] != 1:
                mismatch += 1
                notes.append(f"  {a} {b}: not routed, cheapest {cost}")
                continue
            routed += 1
            if abs(p["cost"] - cost) > 1e-6 * max(1.0, abs(cost)):
                mismatch += 1
                above += p["cost"] > cost
                below += p["cost"] < cost
                notes.append(f"  {a} {b}: cost {p['cost']} cheapest {cost}")
            path = [n for n, *_ in reversed(p["steps"])]
            again = graph.retrace(source, goal, p["ports"], path, k, m) if path and path[0] == source else None
            if again is None or abs(again - p["cost"]) > 1e-6 * max(1.0, abs(again)):
                retraced += 1
                notes.append(f"  {a} {b}: cost {p['cost']}, its path stepped again {again}")
            outside += graph.outside(p["steps"])
        print(f"costs {k:g} {m:g} pairs {len(pairs)} routed {routed} unroutable {unroutable} mismatch {mismatch} "
              f"above {above} below {below} retraced {retraced} outside {outside} states {states}")
        for note in notes:
            print(note)


if __name__ == "__main__":
    main()
