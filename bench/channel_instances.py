#!/usr/bin/env python3
"""Channel routing instances as column-wise top and bottom net sequences,
and each as a two-row native design for the router.

  channel_instances.py OUTDIR [--kind random|chain|cycles] [--columns N]
                       [--density D] [--seed S] [--name NAME]

An instance is two lines of net numbers, one per column (0: no pin): the
top row's and the bottom row's.  Kinds:
  random  nets of two or three terminals whose spans are packed D deep
          over N columns (the channel density is at most D);
  chain   a vertical-constraint chain: net i has its top terminal in
          column i and its bottom terminal in column i + 1, so the chain
          is N nets long at density 2;
  cycles  N // 3 crossing pairs, each a two-net cycle of the vertical
          constraints that only a dogleg breaks.
Writes NAME.chan (the two sequences) and the design as NAME/d.lib, d.ckt,
d.pl1 and d.par (the router's three-metal rules of the tests with M1 and M3
horizontal, M2 vertical): rows T (above) and B (below) of one model whose
pin Pk is an M2 bar in column k, one micron apart; and the model as LEF,
NAME/cells.lef, for outside tools that read the routing as DEF over the
same rules' LEF (tests/data/wirlex/tech3.lef).

The module also gives the instance's figures used by the benchmark:
density (the most nets over one column) and the longest path of the
vertical constraint graph in nets (None with a cycle).
"""
import argparse
import os
import random

COLUMN = 1.0      # microns between columns
ROW_HEIGHT = 4.0
GAP = 6.0         # channel between the rows


def random_instance(columns, density, rng):
    top, bottom = [0] * columns, [0] * columns
    net = 0
    for _ in range(density):
        x = rng.randint(0, 2)
        while x < columns - 1:
            length = rng.randint(1, 12)
            right = min(columns - 1, x + length)
            ends = [x, right]
            if right - x >= 4 and rng.random() < 0.3:
                ends.insert(1, rng.randint(x + 1, right - 1))
            placed = []
            for c in ends:
                sides = [top, bottom] if rng.random() < 0.5 else [bottom, top]
                for side in sides:
                    if side[c] == 0:
                        placed.append((side, c))
                        break
            if len(placed) >= 2:
                net += 1
                for side, c in placed:
                    side[c] = net
            x = right + 1 + rng.randint(0, 1)
    return top, bottom


def chain_instance(columns):
    top, bottom = [0] * (columns + 1), [0] * (columns + 1)
    for i in range(columns):
        top[i] = i + 1
        bottom[i + 1] = i + 1
    return top, bottom


def cycles_instance(columns):
    pairs = max(1, columns // 3)
    top, bottom = [0] * (3 * pairs), [0] * (3 * pairs)
    for k in range(pairs):
        a, b = 2 * k + 1, 2 * k + 2
        c = 3 * k
        top[c], bottom[c + 1] = a, a
        top[c + 1], bottom[c] = b, b
    return top, bottom


def spans(top, bottom):
    s = {}
    for seq in (top, bottom):
        for c, n in enumerate(seq):
            if n:
                lo, hi = s.get(n, (c, c))
                s[n] = (min(lo, c), max(hi, c))
    return s


def density(top, bottom):
    best = 0
    sp = spans(top, bottom)
    for c in range(len(top)):
        best = max(best, sum(1 for lo, hi in sp.values() if lo <= c <= hi and hi > lo))
    return best


def vertical_constraints(top, bottom):
    """Edges (above, below) of the vertical constraint graph."""
    return {(t, b) for t, b in zip(top, bottom) if t and b and t != b}


def longest_vc_path(top, bottom):
    edges = vertical_constraints(top, bottom)
    nodes = {n for e in edges for n in e}
    below = {n: [] for n in nodes}
    for a, b in edges:
        below[a].append(b)
    depth, state = {}, {}

    def walk(n):
        if state.get(n) == 1:
            raise ValueError("cycle")
        if n in depth:
            return depth[n]
        state[n] = 1
        depth[n] = 1 + max((walk(m) for m in below[n]), default=0)
        state[n] = 2
        return depth[n]

    try:
        return max((walk(n) for n in nodes), default=1 if spans(top, bottom) else 0)
    except ValueError:
        return None


def write_design(out, top, bottom):
    os.makedirs(out, exist_ok=True)
    columns = len(top)
    width = COLUMN * (columns + 1)
    lib = ["LIBRARY", "MODEL ROW TYPE STANDARD", "VERSION v0",
           "BOUNDARY (0 0) (0 %g) (%g %g) (%g 0)" % (ROW_HEIGHT, width, ROW_HEIGHT, width)]
    for k in range(columns):
        x = COLUMN * (k + 1)
        lib += ["PIN P%d I" % (k + 1), "  PORT P%d RECT (%g 1) (%g 3) LAYER M2" % (k + 1, x - 0.1, x + 0.1)]
    lib += ["ENDVERSION", "ENDMODEL", "ENDLIBRARY"]
    lef = ["VERSION 5.7 ;", 'BUSBITCHARS "[]" ;', 'DIVIDERCHAR "/" ;', "", "MACRO ROW", "  CLASS CORE ;",
           "  ORIGIN 0 0 ;", "  SIZE %g BY %g ;" % (width, ROW_HEIGHT)]
    for k in range(columns):
        x = COLUMN * (k + 1)
        lef += ["  PIN P%d" % (k + 1), "    DIRECTION INPUT ;", "    PORT", "      LAYER M2 ;",
                "        RECT %g 1 %g 3 ;" % (x - 0.1, x + 0.1), "    END", "  END P%d" % (k + 1)]
    lef += ["END ROW", "", "END LIBRARY"]

    def instance(name, seq):
        return "INSTANCE %s ROW %s" % (name, " ".join("( n%d P%d )" % (n, k + 1) for k, n in enumerate(seq) if n))

    ckt = ["CIRCUIT d", instance("T", top), instance("B", bottom), "ENDCIRCUIT"]
    y = ROW_HEIGHT + GAP
    pl1 = ["T 0 %g %g %g 0 1" % (y, width, y + ROW_HEIGHT), "B 0 0 %g %g 0 0" % (width, ROW_HEIGHT)]
    here = os.path.dirname(os.path.abspath(__file__))
    tech = open(os.path.join(here, "..", "tests", "data", "wirlex", "program", "chip.par")).read()
    for name, text in (("d.lib", lib), ("d.ckt", ckt), ("d.pl1", pl1), ("cells.lef", lef)):
        with open(os.path.join(out, name), "w") as f:
            f.write("\n".join(text) + "\n")
    with open(os.path.join(out, "d.par"), "w") as f:
        f.write(tech + "ULMA*region_type : virtual_channel\n")


def make(kind, columns, dens, seed):
    if kind == "chain":
        return chain_instance(columns)
    if kind == "cycles":
        return cycles_instance(columns)
    return random_instance(columns, dens, random.Random(seed))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--kind", default="random", choices=["random", "chain", "cycles"])
    p.add_argument("--columns", type=int, default=60)
    p.add_argument("--density", type=int, default=6)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--name", default="c")
    a = p.parse_args()
    top, bottom = make(a.kind, a.columns, a.density, a.seed)
    os.makedirs(a.outdir, exist_ok=True)
    with open(os.path.join(a.outdir, a.name + ".chan"), "w") as f:
        f.write(" ".join(map(str, top)) + "\n" + " ".join(map(str, bottom)) + "\n")
    write_design(os.path.join(a.outdir, a.name), top, bottom)


if __name__ == "__main__":
    main()
