#!/usr/bin/env python3
"""Totals of a routed DEF's signal routing (its NETS section):

  routed_def_stats.py DEF

prints "nets N wired W wirelength L vias V": the nets, those with any
routing, the centre-line length of their wires in microns and their vias.
"""
import re
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    text = open(sys.argv[1]).read()
    units = float(re.search(r"UNITS DISTANCE MICRONS (\d+)", text).group(1))
    m = re.search(r"^NETS\s+\d+\s*;(.*?)^END NETS", text, re.M | re.S)
    nets = wired = vias = 0
    length = 0.0
    point = r"\(\s*(\S+)\s+(\S+)(?:\s+\S+)?\s*\)"
    for statement in (m.group(1).split(";") if m else []):
        if not re.match(r"\s*-\s", statement):
            continue
        nets += 1
        paths = re.split(r"\+\s*ROUTED|\bNEW\b", statement)[1:]
        wired += bool(paths)
        for path in paths:
            path = path.split("+")[0]  # a net's own statements may follow its wiring
            # LAYER [TAPER...] ( x y ) ( x y ) ... [VIA]; "*" repeats a coordinate.
            x = y = None
            for token in re.finditer(point + r"|(\b[A-Za-z_][\w\[\]]*\b)", path):
                if token.group(1) is not None:
                    nx = x if token.group(1) == "*" else float(token.group(1))
                    ny = y if token.group(2) == "*" else float(token.group(2))
                    if x is not None:
                        length += (abs(nx - x) + abs(ny - y)) / units
                    x, y = nx, ny
                elif x is not None and token.group(3) not in ("TAPER", "VIRTUAL", "MASK", "RECT", "STYLE"):
                    vias += 1  # a via name after the path's first point
    print("nets %d wired %d wirelength %.1f vias %d" % (nets, wired, length, vias))


if __name__ == "__main__":
    main()
