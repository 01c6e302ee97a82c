#!/usr/bin/env python3
"""Writes a small routing design twice: as the router's native files
(NAME.par, NAME.lib, NAME.ckt, NAME.pl1) and as LEF and DEF (NAME.lef,
NAME.def), with the same technology, cells, placement and nets.

  maze_fixture.py OUTDIR [--name d] [--width 30] [--height 30] [--layers 2]
                  [--nets 5] [--pins 2] [--obstacles 0] [--gap 1] [--seed 1]
                  [--scatter SPAN] [--rails N]

Sizes are in microns (1000 units per micron).  The metals M1, M2, ... run
horizontally, vertically, ... with width, spacing 0.2 and pitch 0.5; the
cut Vk joins Mk and Mk+1 through the via viaKK+1.  Every net has --pins
terminals: instances of the 1 x 1 cell PT whose pin A is a square on M1 in
its middle.  Net k's first terminal stands at the left side, its others
spread to the right, so that nets cross.  --obstacles adds cells OBk of
random size whose keep-outs cover them on every metal, placed --gap microns
or more clear of the terminal cells (the random choice is seeded).
With --scatter the terminals stand instead on random free sites of a
2-micron lattice, each net's others within SPAN microns of its first (for
large designs: give a size with room for every terminal).  --rails adds
a supply net VSS of N fixed horizontal rails across the design on the
highest horizontal metal up to M3 (in NAME.con, and as DEF SPECIALNETS),
on even lattice lines between the terminals.  The DEF has TRACKS along
each metal's direction at the pitch, through the terminals' centres.
"""
import argparse
import os
import random

WIDTH, SPACING, PITCH = 0.2, 0.2, 0.5
CUT = 0.2          # cut size
PAD = (0.3, 0.2)   # via pad half sizes: along and across the cut's metal direction


def fmt(v):
    return ("%.4f" % v).rstrip("0").rstrip(".")


def scattered(args, rng):
    """Terminals on random free lattice sites, each net's within --scatter
    of its first."""
    xs, ys = range(1, args.width - 1, 2), range(1, args.height - 1, 2)
    if len(xs) * len(ys) < 2 * args.nets * args.pins:
        raise SystemExit("maze_fixture.py: %dx%d has too few sites for %d nets of %d pins"
                         % (args.width, args.height, args.nets, args.pins))
    used, terms = set(), []
    reach = max(1, int(args.scatter) // 2)
    for k in range(args.nets):
        while True:
            first = (rng.choice(xs), rng.choice(ys))
            if first not in used:
                break
        sites = [first]
        for _ in range(args.pins - 1):
            for _ in range(100):
                x = first[0] + 2 * rng.randint(-reach, reach)
                y = first[1] + 2 * rng.randint(-reach, reach)
                if x in xs and y in ys and (x, y) not in used and (x, y) not in sites:
                    sites.append((x, y))
                    break
        used.update(sites)
        terms += [("t%d_%d" % (k, p), x, y, "n%d" % k) for p, (x, y) in enumerate(sites)]
    return terms


def design(args):
    """Terminals [(name, x, y, net)] and obstacles [(name, x1, y1, x2, y2)]."""
    rng = random.Random(args.seed)
    if args.scatter:
        return scattered(args, rng), []
    terms = []
    rows = max(args.nets, 1)
    for k in range(args.nets):
        y0 = 2 + (args.height - 5) * k / max(rows - 1, 1)
        terms.append(("t%d_0" % k, 2.0, round(y0), "n%d" % k))
        for p in range(1, args.pins):
            x = 2 + (args.width - 5) * p / max(args.pins - 1, 1)
            y = 2 + (args.height - 5) * ((k + 2 * p) % rows) / max(rows - 1, 1)
            terms.append(("t%d_%d" % (k, p), round(x), round(y), "n%d" % k))
    obstacles = []
    tries = 0
    while len(obstacles) < args.obstacles and tries < 1000:
        tries += 1
        w, h = rng.randint(2, max(2, args.width // 5)), rng.randint(2, max(2, args.height // 5))
        x, y = rng.randint(1, args.width - w - 1), rng.randint(1, args.height - h - 1)
        g = args.gap
        clear = all(x + w + g <= tx or tx + 1 + g <= x or y + h + g <= ty or ty + 1 + g <= y for _, tx, ty, _ in terms)
        apart = all(x + w < ox1 or ox2 < x or y + h < oy1 or oy2 < y for _, ox1, oy1, ox2, oy2 in obstacles)
        if clear and apart:
            obstacles.append(("ob%d" % len(obstacles), x, y, x + w, y + h))
    return terms, obstacles


def rails(args):
    """The supply rails [(layer, y)]."""
    if not args.rails:
        return []
    layer = "M%d" % (3 if args.layers >= 3 else 1)
    step = (args.height - 2) / (args.rails + 1)
    return [(layer, 2 * round(step * (k + 1) / 2)) for k in range(args.rails)]


def metals(n):
    return ["M%d" % (k + 1) for k in range(n)]


def direction(k):
    return "HORIZONTAL" if k % 2 == 0 else "VERTICAL"


def via_rects(k):
    """(layer, x1, y1, x2, y2) of the via from Mk+1 to Mk+2 (0-based k)."""
    c = CUT / 2
    rects = [("V%d" % (k + 1), -c, -c, c, c)]
    for m in (k, k + 1):
        a, b = PAD if direction(m) == "HORIZONTAL" else PAD[::-1]
        rects.append(("M%d" % (m + 1), -a, -b, a, b))
    return rects


def write_native(out, args, terms, obstacles):
    n = args.layers
    with open(out + ".par", "w") as f:
        f.write("RULES\nSCALE 1000\n")
        for k, m in enumerate(metals(n)):
            f.write("LAYER %s 0 0 %s METAL\n" % (m, direction(k)))
            if k + 1 < n:
                f.write("LAYER V%d 0 0 none CUT\n" % (k + 1))
        for m in metals(n):
            f.write("WIDTH %s %s\nSPACING %s %s %s\nPITCH %s %s\n" % (m, fmt(WIDTH), m, m, fmt(SPACING), m, fmt(PITCH)))
        # The LEF's plain cut SPACING holds between cuts of one net too.
        for k in range(n - 1):
            f.write("SPACING V%d V%d %s\n" % (k + 1, k + 1, fmt(SPACING)))
            f.write("SPACING V%d V%d SAMENET %s\n" % (k + 1, k + 1, fmt(SPACING)))
        for k in range(n - 1):
            f.write("VIA via%d%d M%d M%d DEFAULT GEOMETRY\n" % (k + 1, k + 2, k + 1, k + 2))
            for layer, *r in via_rects(k):
                f.write("  RECT %s %s\n" % (layer, " ".join(fmt(v) for v in r)))
        f.write("ENDRULES\n*memory_messages off\n")
    with open(out + ".lib", "w") as f:
        f.write("LIBRARY\nMODEL PT TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 1) (1 1) (1 0)\n"
                "PIN A B\n  PORT A RECT (0.3 0.3) (0.7 0.7) LAYER M1\nENDVERSION\nENDMODEL\n")
        for name, x1, y1, x2, y2 in obstacles:
            w, h = x2 - x1, y2 - y1
            f.write("MODEL %s TYPE HARDCELL\nVERSION v0\nBOUNDARY (0 0) (0 %s) (%s %s) (%s 0)\n"
                    % (name.upper(), fmt(h), fmt(w), fmt(h), fmt(w)))
            for m in metals(n):
                f.write("KEEPOUT LAYER %s RECT (0 0) (%s %s)\n" % (m, fmt(w), fmt(h)))
            f.write("ENDVERSION\nENDMODEL\n")
        f.write("ENDLIBRARY\n")
    with open(out + ".ckt", "w") as f:
        f.write("CIRCUIT %s\n" % args.name)
        for name, _, _, net in terms:
            f.write("INSTANCE %s PT ( %s A )\n" % (name, net))
        for name, *_ in obstacles:
            f.write("INSTANCE %s %s\n" % (name, name.upper()))
        f.write("ENDCIRCUIT\n")
    if args.rails:
        with open(out + ".con", "w") as f:
            f.write("NET CREATE VSS FIXED_ROUTING\n")
            for layer, y in rails(args):
                f.write("  CLF %s - WIDTH %s (0 %s) (%s %s)\n" % (layer, fmt(WIDTH), fmt(y), fmt(args.width), fmt(y)))
    with open(out + ".pl1", "w") as f:
        for name, x, y, _ in terms:
            f.write("%s PT %s %s %s %s 0 0\n" % (name, fmt(x), fmt(y), fmt(x + 1), fmt(y + 1)))
        for name, x1, y1, x2, y2 in obstacles:
            f.write("%s %s %s %s %s %s 0 0\n" % (name, name.upper(), fmt(x1), fmt(y1), fmt(x2), fmt(y2)))


def write_lef_def(out, args, terms, obstacles):
    n = args.layers
    with open(out + ".lef", "w") as f:
        f.write('VERSION 5.7 ;\nBUSBITCHARS "[]" ;\nDIVIDERCHAR "/" ;\nUNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n\n')
        for k, m in enumerate(metals(n)):
            f.write("LAYER %s\n  TYPE ROUTING ;\n  DIRECTION %s ;\n  PITCH %s ;\n  WIDTH %s ;\n  SPACING %s ;\nEND %s\n\n"
                    % (m, direction(k), fmt(PITCH), fmt(WIDTH), fmt(SPACING), m))
            if k + 1 < n:
                f.write("LAYER V%d\n  TYPE CUT ;\n  WIDTH %s ;\n  SPACING %s ;\nEND V%d\n\n" % (k + 1, fmt(CUT), fmt(SPACING), k + 1))
        for k in range(n - 1):
            name = "via%d%d" % (k + 1, k + 2)
            f.write("VIA %s DEFAULT\n" % name)
            for layer, *r in via_rects(k):
                f.write("  LAYER %s ;\n    RECT %s ;\n" % (layer, " ".join(fmt(v) for v in r)))
            f.write("END %s\n\n" % name)
        f.write("MACRO PT\n  CLASS BLOCK ;\n  ORIGIN 0 0 ;\n  SIZE 1 BY 1 ;\n"
                "  PIN A\n    DIRECTION INOUT ;\n    PORT\n      LAYER M1 ;\n        RECT 0.3 0.3 0.7 0.7 ;\n    END\n  END A\n"
                "END PT\n\n")
        for name, x1, y1, x2, y2 in obstacles:
            w, h = x2 - x1, y2 - y1
            f.write("MACRO %s\n  CLASS BLOCK ;\n  ORIGIN 0 0 ;\n  SIZE %s BY %s ;\n  OBS\n" % (name.upper(), fmt(w), fmt(h)))
            for m in metals(n):
                f.write("    LAYER %s ;\n      RECT 0 0 %s %s ;\n" % (m, fmt(w), fmt(h)))
            f.write("  END\nEND %s\n\n" % name.upper())
        f.write("END LIBRARY\n")
    u = lambda v: str(int(round(v * 1000)))
    with open(out + ".def", "w") as f:
        f.write('VERSION 5.8 ;\nDIVIDERCHAR "/" ;\nBUSBITCHARS "[]" ;\nDESIGN %s ;\nUNITS DISTANCE MICRONS 1000 ;\n'
                "DIEAREA ( 0 0 ) ( %s %s ) ;\n" % (args.name, u(args.width), u(args.height)))
        for k, m in enumerate(metals(n)):
            axis, size = ("Y", args.height) if direction(k) == "HORIZONTAL" else ("X", args.width)
            f.write("TRACKS %s %s DO %d STEP %s LAYER %s ;\n" % (axis, u(PITCH), int(size / PITCH) - 1, u(PITCH), m))
        f.write("COMPONENTS %d ;\n" % (len(terms) + len(obstacles)))
        for name, x, y, _ in terms:
            f.write("- %s PT + FIXED ( %s %s ) N ;\n" % (name, u(x), u(y)))
        for name, x1, y1, _, _ in obstacles:
            f.write("- %s %s + FIXED ( %s %s ) N ;\n" % (name, name.upper(), u(x1), u(y1)))
        f.write("END COMPONENTS\n")
        nets = {}
        for name, _, _, net in terms:
            nets.setdefault(net, []).append(name)
        f.write("NETS %d ;\n" % len(nets))
        for net, members in nets.items():
            f.write("- %s\n  %s\n  + USE SIGNAL ;\n" % (net, " ".join("( %s A )" % m for m in members)))
        f.write("END NETS\n")
        if args.rails:
            wires = "\n    NEW ".join("%s %s ( 0 %s ) ( %s * )" % (layer, u(WIDTH), u(y), u(args.width))
                                      for layer, y in rails(args))
            f.write("SPECIALNETS 1 ;\n- VSS\n  + ROUTED %s\n  + USE GROUND ;\nEND SPECIALNETS\n" % wires)
        f.write("END DESIGN\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("outdir")
    p.add_argument("--name", default="d")
    p.add_argument("--width", type=int, default=30)
    p.add_argument("--height", type=int, default=30)
    p.add_argument("--layers", type=int, default=2)
    p.add_argument("--nets", type=int, default=5)
    p.add_argument("--pins", type=int, default=2)
    p.add_argument("--obstacles", type=int, default=0)
    p.add_argument("--gap", type=float, default=1)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--scatter", type=float, default=0)
    p.add_argument("--rails", type=int, default=0)
    args = p.parse_args()
    if args.layers < 1 or args.pins < 1 or args.nets < 0 or args.width < 8 or args.height < 8:
        p.error("need --layers and --pins of 1 or more, --nets of 0 or more and a size of 8 or more")
    os.makedirs(args.outdir, exist_ok=True)
    terms, obstacles = design(args)
    out = os.path.join(args.outdir, args.name)
    write_native(out, args, terms, obstacles)
    write_lef_def(out, args, terms, obstacles)


if __name__ == "__main__":
    main()
