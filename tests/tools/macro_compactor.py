#!/usr/bin/env python3
"""A stand-in for the outside macro compactor of the global router.

Run in the design folder as `macro_compactor.py -xn groute R T 0 0 P P`: it
reads the tile file groute.mvio (the rows as one core cell, then every macro
with its tiles relative to its position) and writes groute.mcpt with a new
position for every macro.  Macros that touch the rows or one another are
moved, largest first, to the first place inside the pad ring (0, 0) to
(R, T), swept by pitch P from the bottom left, where they keep half a pitch
from everything placed so far; the others stay.  The core
keeps its centre.  Both files use the router's own forms.
"""
import re
import sys


def read_tiles(path):
    cells = []
    with open(path) as f:
        head = f.readline().split()
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "cell":
                number = int(w[1])
                x = float(w[2].split(":")[1])
                y = float(w[3].split(":")[1])
                offset = (float(w[4].split(":")[1]), float(w[5]))
                cells.append({"n": number, "x": x, "y": y, "offset": offset, "tiles": []})
            elif w[0].startswith("l:"):
                l, r, b, t = (float(v) for v in re.findall(r"[lrbt]:(-?[0-9.eE+-]+)", line))
                cells[-1]["tiles"].append((l, r, b, t))
    return head, cells


def placed(cell, x=None, y=None):
    x = cell["x"] if x is None else x
    y = cell["y"] if y is None else y
    return [(l + x, r + x, b + y, t + y) for l, r, b, t in cell["tiles"]]


def meets(a, b, gap):
    return a[0] < b[1] + gap and b[0] < a[1] + gap and a[2] < b[3] + gap and b[2] < a[3] + gap


def any_meet(rects, taken, gap):
    return any(meets(a, b, gap) for a in rects for b in taken)


def main(argv):
    if len(argv) < 9 or argv[1] != "-xn":
        print("usage: macro_compactor.py -xn <dir> <right> <top> 0 0 <xpitch> <ypitch>", file=sys.stderr)
        return 2
    pitch = max(float(argv[7]), 1.0)
    head, cells = read_tiles("groute.mvio")
    core, macros = cells[0], cells[1:]
    taken = placed(core)
    stay, move = [], []
    for m in macros:
        rects = placed(m)
        others = [r for o in macros if o is not m for r in placed(o)]
        (move if any_meet(rects, taken, 0) or any_meet(rects, others, 0) else stay).append(m)
    for m in stay:
        taken += placed(m)
    right, top = float(argv[3]), float(argv[4])
    area = lambda m: sum((r - l) * (t - b) for l, r, b, t in m["tiles"])
    for m in sorted(move, key=lambda m: -area(m)):
        lo_x = min(l for l, _, _, _ in m["tiles"])
        hi_x = max(r for _, r, _, _ in m["tiles"])
        lo_y = min(b for _, _, b, _ in m["tiles"])
        hi_y = max(t for _, _, _, t in m["tiles"])
        spot = None
        y = -lo_y
        while spot is None and y + hi_y <= top:
            x = -lo_x
            while spot is None and x + hi_x <= right:
                if not any_meet(placed(m, x, y), taken, pitch / 2):
                    spot = (x, y)
                x += pitch
            y += pitch
        if spot is None:
            print("macro_compactor: no room for cell %d" % m["n"], file=sys.stderr)
            return 1
        m["x"], m["y"] = spot
        taken += placed(m)
    with open("groute.mcpt", "w") as out:
        out.write("numtiles:%d numcells:%d\n" % (sum(len(c["tiles"]) for c in cells), len(cells)))
        for c in cells:
            out.write("cell %d x:%.0f y:%.0f offset:%.0f %.0f\n" % (c["n"], c["x"], c["y"], *c["offset"]))
            for l, r, b, t in c["tiles"]:
                out.write("l:%.0f r:%.0f b:%.0f t:%.0f\n" % (l, r, b, t))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
