#!/usr/bin/env python3
"""Totals of a routed DEF's signal routing:

  routed_def_stats.py DEF [--supply VDD,VSS]

prints "nets N wired W wirelength L vias V": the nets, those with any
routing, the centre-line length of their wires in microns and their vias.
The routing may be in NETS or in SPECIALNETS (as the translator writes
it); the supply nets (named, or USE POWER or GROUND) are left out.
"""
import re
import sys


def main():
    args = sys.argv[1:]
    supply = {"VDD", "VSS"}
    if len(args) == 3 and args[1] == "--supply":
        supply = set(args[2].split(","))
        args = args[:1]
    if len(args) != 1:
        sys.exit(__doc__)
    text = open(args[0]).read()
    units = float(re.search(r"UNITS DISTANCE MICRONS (\d+)", text).group(1))
    names, wired_names = set(), set()
    vias = 0
    length = 0.0
    point = r"\(\s*(\S+)\s+(\S+)(?:\s+\S+)?\s*\)"
    # A DEF may hold a section more than once (qrouter writes its pin stubs
    # in a second SPECIALNETS).
    bodies = [b for s in ("NETS", "SPECIALNETS")
              for b in re.findall(r"^\s*%s\s+\d+\s*;(.*?)^\s*END %s" % (s, s), text, re.M | re.S)]
    for body in bodies:
        for statement in body.split(";"):
            head = re.match(r"\s*-\s+(\S+)", statement)
            if not head or head.group(1) in supply or re.search(r"\+\s*USE\s+(POWER|GROUND)", statement):
                continue
            names.add(head.group(1))
            paths = re.split(r"\+\s*ROUTED|\bNEW\b", statement)[1:]
            if paths:
                wired_names.add(head.group(1))
            for path in paths:
                path = path.split("+")[0]  # a net's own statements may follow its wiring
                # LAYER [WIDTH] ( x y [ext] ) ( x y ) ... [VIA]; "*" repeats a coordinate.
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
    print("nets %d wired %d wirelength %.1f vias %d" % (len(names), len(wired_names), length, vias))


if __name__ == "__main__":
    main()
