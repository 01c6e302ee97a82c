#!/usr/bin/env python3
"""The horizontal half-perimeter wire of a placed DEF, as a reader outside
the suite measures it: every pin of a component placed from its LEF macro
(the centre of the pin's first port rectangle, turned by the component's
orientation), every net's horizontal extent over its component pins, and
the sum over the nets.

usage: def_hpwl.py placed.def lef...

Prints "nets N hpwl_x X" with X in microns."""
import re
import sys


def read_lef(paths):
    macros = {}
    for path in paths:
        macro = pin = None
        for line in open(path):
            w = line.replace(";", " ; ").split()
            if not w:
                continue
            if w[0] == "MACRO":
                macro = w[1]
                macros[macro] = {"size": (0.0, 0.0), "pins": {}}
            elif macro and w[0] == "SIZE" and pin is None:
                macros[macro]["size"] = (float(w[1]), float(w[3]))
            elif macro and w[0] == "PIN":
                pin = w[1]
            elif macro and pin and w[0] == "RECT" and pin not in macros[macro]["pins"]:
                x1, y1, x2, y2 = (float(v) for v in w[1:5])
                macros[macro]["pins"][pin] = ((x1 + x2) / 2, (y1 + y2) / 2)
            elif w[0] == "END" and len(w) > 1:
                if pin and w[1] == pin:
                    pin = None
                elif macro and w[1] == macro:
                    macro = None
    return macros


def place(x, y, w, h, orient):
    return {"N": (x, y), "S": (w - x, h - y), "FN": (w - x, y), "FS": (x, h - y),
            "E": (y, w - x), "W": (h - y, x), "FE": (y, x), "FW": (h - y, w - x)}[orient]


def main():
    text = open(sys.argv[1]).read()
    macros = read_lef(sys.argv[2:])
    units = float(re.search(r"UNITS\s+DISTANCE\s+MICRONS\s+(\d+)", text).group(1))
    comps = {}
    section = re.search(r"^COMPONENTS\s+\d+\s*;(.*?)^END\s+COMPONENTS", text, re.S | re.M).group(1)
    for m in re.finditer(r"-\s+(\S+)\s+(\S+)[^;]*?\+\s+(?:PLACED|FIXED)\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)\s*(\S+)",
                         section):
        comps[m.group(1)] = (m.group(2), float(m.group(3)) / units, float(m.group(4)) / units, m.group(5))
    nets = re.search(r"^NETS\s+\d+\s*;(.*?)^END\s+NETS", text, re.S | re.M).group(1)
    total, count = 0.0, 0
    for statement in nets.split(";"):
        xs = []
        for inst, pin in re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", statement):
            if inst not in comps:
                continue
            model, x, y, orient = comps[inst]
            lef = macros.get(model)
            if not lef or pin not in lef["pins"]:
                continue
            px, _ = place(*lef["pins"][pin], *lef["size"], orient)
            xs.append(x + px)
        if len(xs) >= 2:
            total += max(xs) - min(xs)
            count += 1
    print("nets %d hpwl_x %.4f" % (count, total))


if __name__ == "__main__":
    main()
