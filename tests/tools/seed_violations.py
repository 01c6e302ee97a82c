#!/usr/bin/env python3
"""Writes a copy of a routed Nangate45 DEF with design-rule violations
seeded into the routing of two of its nets, most in the empty strip left of
the rows, and lists them.

  seed_violations.py IN.def OUT.def NET_A NET_B

Each seed is a few wires or vias added to the nets' ROUTED statements (DEF
units, 2000 per micron).  One line per seed on standard output:

  seed KIND LAYER X1 Y1 X2 Y2

with the box (in microns) where the violation lies:
  spacing   NET_B's metal1 wire 0.05 from NET_A's (the rule: 0.065)
  short     NET_B's metal1 wire overlapping NET_A's
  notch     a U of NET_A's metal1 whose arms are 0.03 apart
  cut       two stacked via1 of NET_A whose cuts are 0.03 apart (0.08)
  narrow    a metal1 rectangle of NET_A 0.05 high (the rule: 0.07)
  wide      a metal2 rectangle of NET_A 0.3 wide, NET_B's wire 0.2 beside it
            along 1.4 (the spacing table: 0.27)
  offgrid   a metal1 wire of NET_A ending 0.002 off the grid of 0.005
  obstruction  NET_A's metal1 wire into the obstruction of gcd's cell _351_
  pinshort  NET_A's metal1 wire onto pin B1 of _351_, another net's

The last two need gcd's cell _351_ (OAI21_X2) where gcd places it.
"""
import sys

UNITS = 2000.0


def seeds():
    """[(kind, layer, box in DEF units, {net: [DEF routing words]})]."""
    out = []
    y = 20000
    out.append(("spacing", "metal1", (400, y + 70, 1800, y + 170),
                {"A": ["metal1 ( 400 %d ) ( 1800 * )" % y], "B": ["metal1 ( 400 %d ) ( 1800 * )" % (y + 240)]}))
    y = 22000
    out.append(("short", "metal1", (1000, y + 30, 1800, y + 70),
                {"A": ["metal1 ( 400 %d ) ( 1800 * )" % y], "B": ["metal1 ( 1000 %d ) ( 1800 * )" % (y + 100)]}))
    y = 24000
    out.append(("notch", "metal1", (400, y + 70, 1800, y + 130),
                {"A": ["metal1 ( 400 %d ) ( 1800 * )" % y, "metal1 ( 400 %d ) ( 1800 * )" % (y + 200),
                       "metal1 ( 1800 %d ) ( * %d )" % (y, y + 200)]}))
    y = 28000
    out.append(("cut", "via1", (730, y + 70, 870, y + 130),
                {"A": ["metal1 ( 800 %d ) via1_4" % y, "metal1 ( 800 %d ) via1_4" % (y + 200)]}))
    # A rectangle relative to the point before it, on that point's layer.
    y = 30000
    out.append(("narrow", "metal1", (400, y - 50, 1800, y + 50),
                {"A": ["metal1 ( 400 %d ) RECT ( 0 -50 1400 50 )" % y]}))
    # metal2 runs vertically: NET_A 0.3 wide beside NET_B's wire 0.2 away
    # along 1.4, where the table asks 0.27 of metal 0.27 wide running 0.9.
    y = 53000
    out.append(("wide", "metal2", (1000, y, 1400, y + 2800),
                {"A": ["metal2 ( 400 %d ) RECT ( 0 0 600 2800 )" % y],
                 "B": ["metal2 ( 1470 %d ) ( * %d )" % (y, y + 2800)]}))
    # A wire whose right end lies 0.002 off the manufacturing grid.
    y = 58000
    out.append(("offgrid", "metal1", (1700, y - 70, 1804, y + 70),
                {"A": ["metal1 ( 400 %d ) ( 1734 * )" % y]}))
    # _351_ at (34200 14000): its obstruction (0.045 0.355) (0.485 0.425)
    # and its pin B1 (0.805 0.525) (0.89 0.7), in microns of the cell.
    x, y = CELL_351
    out.append(("obstruction", "metal1", (x + 90, y + 745, x + 470, y + 815),
                {"A": ["metal1 ( %d %d ) ( %d * )" % (x - 200, y + 780, x + 400)]}))
    out.append(("pinshort", "metal1", (x + 1610, y + 1160, x + 1770, y + 1300),
                {"A": ["metal1 ( %d %d ) ( %d * )" % (x + 1500, y + 1230, x + 1700)]}))
    return out


CELL_351 = (34200, 14000)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, target, net_a, net_b = sys.argv[1:]
    text = open(source).read()
    if "- _351_ OAI21_X2 + PLACED ( %d %d ) N ;" % CELL_351 not in text:
        sys.exit("%s: no cell _351_ (OAI21_X2) at %d %d" % ((source,) + CELL_351))
    lines = text.split("\n")
    added = {"A": [], "B": []}
    for kind, layer, box, words in seeds():
        for who, w in words.items():
            added[who] += w
        print("seed %s %s %s" % (kind, layer, " ".join("%g" % (v / UNITS) for v in box)))
    out = []
    current = None
    for line in lines:
        s = line.strip()
        if s.startswith("- "):
            name = s.split()[1]
            current = "A" if name == net_a else "B" if name == net_b else None
        out.append(line)
        if current and s.startswith("+ ROUTED"):
            out += ["      NEW %s" % w for w in added[current]]
            current = None
    open(target, "w").write("\n".join(out))


if __name__ == "__main__":
    main()
