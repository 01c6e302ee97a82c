#!/usr/bin/env python3
"""The signal pin shapes of a placed DEF's cells as wiring, so that a rule
deck that checks the routing (lef_rules.drc) checks the cells' pins: every
port rectangle of every signal pin (not POWER or GROUND) of every placed
component, turned by the component's orientation, becomes a RECT of the
special net of its pin, named after the component and the pin.

usage: def_pin_shapes.py placed.def out.def lef...

Writes out.def with the placed DEF's header and die and the shapes alone."""
import re
import sys


def read_lef(paths):
    macros = {}
    for path in paths:
        macro = pin = layer = None
        use = ""
        for line in open(path):
            w = line.replace(";", " ; ").split()
            if not w:
                continue
            if w[0] == "MACRO":
                macro, pin = w[1], None
                macros[macro] = {"size": (0.0, 0.0), "pins": {}}
            elif macro and pin is None and w[0] == "SIZE":
                macros[macro]["size"] = (float(w[1]), float(w[3]))
            elif macro and w[0] == "PIN":
                pin, use, layer = w[1], "", None
                macros[macro]["pins"][pin] = []
            elif pin and w[0] == "USE":
                use = w[1]
                if use in ("POWER", "GROUND"):
                    del macros[macro]["pins"][pin]
            elif pin and w[0] == "LAYER":
                layer = w[1]
            elif pin and w[0] == "RECT" and use not in ("POWER", "GROUND") and pin in macros[macro]["pins"]:
                macros[macro]["pins"][pin].append((layer, tuple(float(v) for v in w[1:5])))
            elif w[0] == "END" and len(w) > 1:
                if pin and w[1] == pin:
                    pin = None
                elif macro and w[1] == macro:
                    macro = None
    return macros


def place(x, y, w, h, orient):
    """A point of a macro of size w x h placed in an orientation, from the placed origin."""
    return {"N": (x, y), "S": (w - x, h - y), "FN": (w - x, y), "FS": (x, h - y),
            "E": (y, w - x), "W": (h - y, x), "FE": (y, x), "FW": (h - y, w - x)}[orient]


def turn(box, w, h, orient):
    x1, y1, x2, y2 = box
    points = [place(x, y, w, h, orient) for x, y in ((x1, y1), (x2, y2))]
    return (min(p[0] for p in points), min(p[1] for p in points), max(p[0] for p in points),
            max(p[1] for p in points))


def units(text):
    return float(re.search(r"UNITS\s+DISTANCE\s+MICRONS\s+(\d+)", text).group(1))


def components(text):
    """(name, macro, x, y, orientation) of every placed component, in DEF units."""
    section = re.search(r"^COMPONENTS\s+\d+\s*;(.*?)^END\s+COMPONENTS", text, re.S | re.M).group(1)
    for m in re.finditer(r"-\s+(\S+)\s+(\S+)[^;]*?\+\s+(?:PLACED|FIXED)\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)\s*(\S+)",
                         section):
        yield m.group(1), m.group(2), float(m.group(3)), float(m.group(4)), m.group(5)


def main():
    text = open(sys.argv[1]).read()
    macros = read_lef(sys.argv[3:])
    scale = units(text)
    head = text[:re.search(r"^(ROW|TRACKS|GCELLGRID|VIAS|COMPONENTS)\b", text, re.M).start()]
    shapes = {}
    for inst, model, x, y, orient in components(text):
        lef = macros.get(model)
        if not lef:
            continue
        for pin, rects in lef["pins"].items():
            for layer, box in rects:
                b = turn(box, *lef["size"], orient)
                name = re.sub(r"[^\w/]", "_", inst + "/" + pin)
                shapes.setdefault(name, []).append(
                    (layer, [round((x if i % 2 == 0 else y) + v * scale) for i, v in enumerate(b)]))
    with open(sys.argv[2], "w") as out:
        out.write(head)
        out.write("SPECIALNETS %d ;\n" % len(shapes))
        for name, rects in shapes.items():
            out.write("  - %s%s ;\n" % (name, "".join(" + RECT %s ( %d %d ) ( %d %d )" % (layer, *box)
                                                       for layer, box in rects)))
        out.write("END SPECIALNETS\nEND DESIGN\n")


if __name__ == "__main__":
    main()
