#!/usr/bin/env python3
"""Writes a large routed DEF for the DEF reading benchmark.

The design uses the layer, via and cell names of the Nangate45 technology and
library in tests/data/nangate45, so that the wiring reader finds every layer,
via and model.  Nets are routed on the metal2/metal3 track grid as zig-zag
paths that change layer through via2_5 at every corner, with via1_4 pin drops
at both ends, split into NEW pieces the way routers write them.  A segment is
a path point after the first of a wire; the file holds at least the number of
segments asked for.  With --placed N the design is placed only: N components
and N nets of two pins each, without wiring.  With --to-pins each net's wiring
starts on its driver's pin and ends, after a last metal2 and metal3 corner,
on its load's pin, so that every net connects its two pins.  With --apart
each net's wiring is a staircase of metal2 and metal3 in a box of tracks of
its own, clear of every other net by the layers' rules, and --seeds K adds
K seeded violations of metal2 in a strip above the boxes, in turn two
wires of two nets too close (spacing) and a wire too narrow.  The output is
the same for the same arguments.

Usage: gen_big_def.py OUTPUT [--segments N | --placed N] [--to-pins | --apart [--seeds K]] [--seed S]
Prints "segments S nets N components C bytes B" on standard output; with
--apart also "rectangles R" (wires, and each via's cut and two pads) and
one line "seed KIND metal2 X1 Y1 X2 Y2" per seed with the box in microns
where the violation lies.
"""
import argparse
import math
import random

# DEF units per micron of the Nangate45 test data and its track grids.
UNITS = 2000
M2_X0, M2_PITCH = 190, 380  # metal2 runs vertically
M3_Y0, M3_PITCH = 140, 280  # metal3 runs horizontally
ROW_HEIGHT = 2800
SITE_WIDTH = 380
# Cells with an input and an output pin; one drives each net.
CELLS = [("INV_X1", "A", "ZN"), ("NAND2_X1", "A1", "ZN"), ("NOR2_X1", "A1", "ZN"),
         ("BUF_X2", "A", "Z"), ("DFF_X1", "D", "Q"), ("AOI21_X1", "A", "ZN")]
LEGS_PER_NET = 8
# --apart: a net's box of tracks, each leg of its staircase 2 or 3 tracks
# long, so that three tracks stay free towards the next box.
BOX_TRACKS = 15
SEED_STRIP = 4 * UNITS
# A point on the metal1 shape of each of those pins, in DEF units from the
# cell's origin when it stands north.
PIN_POINTS = {("INV_X1", "A"): (225, 1225), ("INV_X1", "ZN"): (555, 1400),
              ("NAND2_X1", "A1"): (895, 1225), ("NAND2_X1", "ZN"): (750, 780),
              ("NOR2_X1", "A1"): (895, 1225), ("NOR2_X1", "ZN"): (930, 2225),
              ("BUF_X2", "A"): (290, 1225), ("BUF_X2", "Z"): (1165, 1260),
              ("DFF_X1", "D"): (1780, 1230), ("DFF_X1", "Q"): (6270, 1390),
              ("AOI21_X1", "A"): (1275, 1225), ("AOI21_X1", "ZN"): (790, 780)}


def step(rnd, at, first, pitch, die):
    """A track 1 to 12 pitches away from at, turned back at the die's edges."""
    move = rnd.randint(1, 12) * pitch * rnd.choice((-1, 1))
    if not first <= at + move < die:
        move = -move
    return at + move


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--segments", type=int, default=1_000_000)
    parser.add_argument("--placed", type=int, metavar="N")
    parser.add_argument("--to-pins", action="store_true")
    parser.add_argument("--apart", action="store_true")
    parser.add_argument("--seeds", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rnd = random.Random(args.seed)

    # A fixed number of legs a net, so the segment count is known in advance.
    nets = args.placed if args.placed else max(1, -(-args.segments // LEGS_PER_NET), 2 * args.seeds)
    # Square die, large enough for a grid of legs and a cell in each slot:
    # one in six sites; DFF_X1 takes 17, so apart from the others' pins
    # in 18 with --apart.
    slot = SITE_WIDTH * (18 if args.apart else 6)
    cell_area = nets * slot * ROW_HEIGHT
    die = max(int((nets * LEGS_PER_NET) ** 0.5) * M2_PITCH, int((cell_area * 1.5) ** 0.5))
    boxes = int(nets ** 0.5)  # --apart: boxes a side
    while boxes * boxes < nets:
        boxes += 1
    if args.apart:
        die = max(die, boxes * BOX_TRACKS * M2_PITCH + M2_X0, boxes * BOX_TRACKS * M3_PITCH + M3_Y0 + SEED_STRIP)
    columns = max(16, die // M2_PITCH)
    die = columns * M2_PITCH
    rows = die // ROW_HEIGHT
    per_row = die // slot

    def pin_point(i, pin):
        """Where instance i's pin is: its place, the row's flip, the pin's point."""
        r = (i // per_row) % rows
        dx, dy = PIN_POINTS[(CELLS[i % len(CELLS)][0], pin)]
        return (i % per_row) * slot + dx, r * ROW_HEIGHT + (ROW_HEIGHT - dy if r % 2 else dy)

    segments = 0
    rectangles = 0
    # The seeds' wires by net: NET_A of pair k is net 2k, NET_B net 2k + 1.
    seeded = {}
    seed_lines = []
    if args.apart:
        y = M3_Y0 + boxes * BOX_TRACKS * M3_PITCH + UNITS
        for k in range(args.seeds):
            x = M2_X0 + 4 * k * M2_PITCH
            if k % 2 == 0:  # wires 140 wide, 100 apart (the rule: 140)
                seeded[2 * k] = "      NEW metal2 ( %d %d ) ( * %d )\n" % (x, y, y + UNITS)
                seeded[2 * k + 1] = "      NEW metal2 ( %d %d ) ( * %d )\n" % (x + 240, y, y + UNITS)
                seed_lines.append("seed spacing metal2 %g %g %g %g" % ((x + 70) / UNITS, y / UNITS, (x + 170) / UNITS,
                                                                       (y + UNITS) / UNITS))
            else:  # a rectangle 100 wide (the rule: 140)
                seeded[2 * k] = "      NEW metal2 ( %d %d ) RECT ( -50 0 50 %d )\n" % (x, y, UNITS)
                seed_lines.append("seed narrow metal2 %g %g %g %g" % ((x - 50) / UNITS, y / UNITS, (x + 50) / UNITS,
                                                                      (y + UNITS) / UNITS))
    with open(args.output, "w") as out:
        w = out.write
        w("VERSION 5.3 ;\nNAMESCASESENSITIVE ON ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\n")
        w("DESIGN big ;\nTECHNOLOGY nangate45 ;\nUNITS DISTANCE MICRONS %d ;\n" % UNITS)
        w("DIEAREA ( 0 0 ) ( %d %d ) ;\n" % (die, die))
        for r in range(rows):
            w("ROW ROW_%d FreePDK45_38x28_10R_NP_162NW_34O 0 %d %s DO %d BY 1 STEP %d 0 ;\n"
              % (r, r * ROW_HEIGHT, "FS" if r % 2 else "N", die // SITE_WIDTH, SITE_WIDTH))
        w("TRACKS X %d DO %d STEP %d LAYER metal2 ;\n" % (M2_X0, columns, M2_PITCH))
        w("TRACKS Y %d DO %d STEP %d LAYER metal3 ;\n" % (M3_Y0, die // M3_PITCH, M3_PITCH))

        w("COMPONENTS %d ;\n" % nets)
        for i in range(nets):
            r = (i // per_row) % rows
            w("    - u%d %s + PLACED ( %d %d ) %s ;\n" % (i, CELLS[i % len(CELLS)][0],
              (i % per_row) * slot, r * ROW_HEIGHT, "FS" if r % 2 else "N"))
        w("END COMPONENTS\n")

        w("SPECIALNETS 2 ;\n")
        for k, name in enumerate(("VDD", "VSS")):
            w("    - %s ( * %s ) + USE %s\n      + ROUTED metal1 170 + SHAPE FOLLOWPIN ( 0 %d ) ( %d %d )\n"
              % (name, name, "POWER" if k == 0 else "GROUND", k * ROW_HEIGHT, die, k * ROW_HEIGHT))
            for r in range(2 + k, rows, 2):
                w("      NEW metal1 170 + SHAPE FOLLOWPIN ( 0 %d ) ( %d * )\n" % (r * ROW_HEIGHT, die))
            w("      ;\n")
        w("END SPECIALNETS\n")

        w("NETS %d ;\n" % nets)
        # Each instance is the load of one net: the step to the next load
        # shares no factor with the net count (7 unless that divides it).
        stride = 7
        while math.gcd(stride, nets) != 1:
            stride += 1
        for i in range(nets):
            sink = (i * stride + 1) % nets
            w("    - n%d ( u%d %s ) ( u%d %s ) + USE SIGNAL%s\n"
              % (i, i, CELLS[i % len(CELLS)][2], sink, CELLS[sink % len(CELLS)][1], " ;" if args.placed else ""))
            if args.placed:
                continue
            if args.apart:
                # Up and to the right from the box's lower-left track.
                x = M2_X0 + (i % boxes) * BOX_TRACKS * M2_PITCH
                y = M3_Y0 + (i // boxes) * BOX_TRACKS * M3_PITCH
                parts = ["      + ROUTED metal2 ( %d %d )" % (x, y)]
                for leg in range(LEGS_PER_NET):
                    if leg % 2 == 0:
                        y += rnd.randint(2, 3) * M3_PITCH
                        parts.append("( * %d )" % y)
                    else:
                        x += rnd.randint(2, 3) * M2_PITCH
                        parts.append("( %d * )" % x)
                    if leg + 1 < LEGS_PER_NET:
                        parts.append("via2_5")
                    segments += 1
                rectangles += LEGS_PER_NET + 3 * (LEGS_PER_NET - 1)
                w(" ".join(parts) + "\n")
                if i in seeded:
                    w(seeded[i])
                    segments += 1
                    rectangles += 1
                w("      ;\n")
                continue
            x = M2_X0 + rnd.randrange(columns) * M2_PITCH
            y = M3_Y0 + rnd.randrange(die // M3_PITCH) * M3_PITCH
            if args.to_pins:
                x, y = pin_point(i, CELLS[i % len(CELLS)][2])
            w("      + ROUTED metal1 ( %d %d ) via1_4\n" % (x, y))
            # Pieces of corners: metal2 vertical, via2_5, metal3 horizontal, via2_5, ...
            left = LEGS_PER_NET
            while left:
                legs = min(left, rnd.randint(2, 6))
                left -= legs
                parts = ["      NEW metal2 ( %d %d )" % (x, y)]
                vertical = True
                for _ in range(legs):
                    if vertical:
                        y = step(rnd, y, M3_Y0, M3_PITCH, die)
                        parts.append("( * %d )" % y)
                    else:
                        x = step(rnd, x, M2_X0, M2_PITCH, die)
                        parts.append("( %d * )" % x)
                    parts.append("via2_5")
                    vertical = not vertical
                    segments += 1
                if not vertical:
                    # Back on metal2 for the next piece.
                    parts.pop()
                w(" ".join(parts) + "\n")
            if args.to_pins:
                lx, ly = pin_point(sink, CELLS[sink % len(CELLS)][1])
                w("      NEW metal2 ( %d %d ) ( * %d ) via2_5 ( %d * ) via2_5\n" % (x, y, ly, lx))
                x, y = lx, ly
                segments += 2
            w("      NEW metal1 ( %d %d ) via1_4 ;\n" % (x, y))
        w("END NETS\nEND DESIGN\n")
        size = out.tell()
    print("segments %d nets %d components %d bytes %d" % (segments, nets, nets, size))
    if args.apart:
        print("rectangles %d" % rectangles)
        for line in seed_lines:
            print(line)


if __name__ == "__main__":
    main()
