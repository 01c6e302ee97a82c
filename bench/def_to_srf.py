#!/usr/bin/env python3
"""Writes the wiring of a routed DEF from gen_big_def.py as SRF routing.

The SRF file holds a NET line for every net with wiring, a SEG line for every
wire segment (the layer is the number in the metal layer's name) and a
VIA12/VIA23 line for every via1_4/via2_5; coordinates are in thousandths of
a micron.  With --def, a second file holds the same wiring as a DEF without
components, connections or special nets, so that another tool can read the
same routing.

Usage: def_to_srf.py ROUTED.def OUTPUT.srf [--def OUTPUT.def]
Prints "segments S vias V nets N" on standard output.
"""
import argparse
import re

# The SRF via of each DEF via, and the two layers it joins.
VIAS = {"via1_4": ("VIA12", 1, 2), "via2_5": ("VIA23", 2, 3)}
WIDTHS = {1: 70, 2: 70, 3: 70}
POINT = re.compile(r"\(\s*(\S+)\s+(\S+)\s*\)|(\S+)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("routed")
    parser.add_argument("srf")
    parser.add_argument("--def", dest="def_out")
    args = parser.parse_args()
    units = 1000
    segments = vias = nets = 0
    header, routing = [], []
    in_nets = False
    with open(args.routed) as src, open(args.srf, "w") as srf:
        w = srf.write
        for line in src:
            words = line.split()
            if not words:
                continue
            if not in_nets:
                if words[0] == "UNITS":
                    units = int(words[3])
                if words[0] in ("VERSION", "NAMESCASESENSITIVE", "DIVIDERCHAR", "BUSBITCHARS", "DESIGN",
                                "TECHNOLOGY", "UNITS", "DIEAREA"):
                    header.append(line)
                if words[0] == "NETS":
                    in_nets = True
                continue
            if words[0] == "END":
                break
            if words[0] == "-":
                nets += 1
                w("NET 0 0 0 0 %s\n" % words[1])
                routing.append("    - %s\n" % words[1])
                continue
            if words[0] not in ("+", "NEW"):
                continue
            routing.append(line)
            body = line.split("ROUTED", 1)[1] if words[0] == "+" else line.split("NEW", 1)[1]
            tokens = POINT.findall(body)
            layer = int(tokens[0][2][5:])
            x = y = None
            for px, py, word in tokens[1:]:
                if word:
                    if word in VIAS:
                        name, lower, upper = VIAS[word]
                        w("%s %d %d\n" % (name, x * 1000 // units, y * 1000 // units))
                        layer = upper if layer == lower else lower
                        vias += 1
                    continue
                nx = x if px == "*" else int(px)
                ny = y if py == "*" else int(py)
                if x is not None:
                    w("SEG %d %d %d %d %d %d 0\n" % (x * 1000 // units, y * 1000 // units, nx * 1000 // units,
                                                     ny * 1000 // units, layer, WIDTHS[layer]))
                    segments += 1
                x, y = nx, ny
    if args.def_out:
        with open(args.def_out, "w") as out:
            out.writelines(header)
            out.write("NETS %d ;\n" % nets)
            out.writelines(routing)
            out.write("END NETS\nEND DESIGN\n")
    print("segments %d vias %d nets %d" % (segments, vias, nets))


if __name__ == "__main__":
    main()
