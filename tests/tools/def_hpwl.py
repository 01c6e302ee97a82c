#!/usr/bin/env python3
"""The horizontal half-perimeter wire of a placed DEF, as a reader outside
the suite measures it: every signal pin of a component placed from its LEF
macro (the centre of the pin's first port rectangle, turned by the
component's orientation), every net's horizontal extent over its component
pins, and the sum over the nets.

usage: def_hpwl.py placed.def lef...

Prints "nets N hpwl_x X" with X in microns."""
import re
import sys

from def_pin_shapes import components, place, read_lef, units


def main():
    text = open(sys.argv[1]).read()
    macros = read_lef(sys.argv[2:])
    scale = units(text)
    comps = {name: (model, x / scale, y / scale, orient) for name, model, x, y, orient in components(text)}
    nets = re.search(r"^NETS\s+\d+\s*;(.*?)^END\s+NETS", text, re.S | re.M).group(1)
    total, count = 0.0, 0
    for statement in nets.split(";"):
        xs = []
        for inst, pin in re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", statement):
            if inst not in comps:
                continue
            model, x, y, orient = comps[inst]
            lef = macros.get(model)
            if not lef or not lef["pins"].get(pin):
                continue
            _, (x1, y1, x2, y2) = lef["pins"][pin][0]
            px, _ = place((x1 + x2) / 2, (y1 + y2) / 2, *lef["size"], orient)
            xs.append(x + px)
        if len(xs) >= 2:
            total += max(xs) - min(xs)
            count += 1
    print("nets %d hpwl_x %.4f" % (count, total))


if __name__ == "__main__":
    main()
