#!/usr/bin/env python3
"""Turns the Nangate45 cell LEF into a native library and the components and
nets of a DEF into a native circuit.

  nangate45_to_native.py RULES.par CELLS.lef DESIGN.def OUT.lib OUT.ckt [OUT.pl1]

The library starts with the RULES section of RULES.par (so that layer names
resolve and coordinates in microns scale to internal units); every MACRO
becomes a model with its size as boundary, its obstructions as wire keepouts
(WIRE records: the router keeps its spacing from them, as a LEF obstruction
demands, where a plain KEEPOUT may be touched) and its pins with their
rectangles as ports.  The circuit binds every component
pin by name; connections to the design's own pins are left out.  The
placement (when asked for) gives every placed component its box in microns,
its orientation code and its row, counted from the lowest row of the DEF.
"""
import re
import sys

CLASSES = {"CORE": "STANDARD", "BLOCK": "HARDCELL", "PAD": "PAD", "ENDCAP": "STANDARD"}
DIRECTIONS = {"INPUT": "I", "OUTPUT": "O", "INOUT": "B"}
USES = {"POWER": "P", "GROUND": "G"}


def lef_macros(text):
    """(name, class, width, height, obstructions, pins) for every MACRO."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words[:1] != ["MACRO"]:
            i += 1
            continue
        name, cls, size = words[1], "CORE", (0.0, 0.0)
        obs, pins = [], []
        i += 1
        while not lines[i].split()[:2] == ["END", name]:
            w = lines[i].split()
            if w[:1] == ["CLASS"]:
                cls = w[1]
            elif w[:1] == ["SIZE"]:
                size = (float(w[1]), float(w[3]))
            elif w[:1] == ["PIN"]:
                pin = {"name": w[1], "dir": "I", "use": None, "shapes": []}
                i += 1
                layer = None
                while lines[i].split()[:2] != ["END", pin["name"]]:
                    v = lines[i].split()
                    if v[:1] == ["DIRECTION"]:
                        pin["dir"] = DIRECTIONS.get(v[1], "U")
                    elif v[:1] == ["USE"]:
                        pin["use"] = USES.get(v[1])
                    elif v[:1] == ["LAYER"]:
                        layer = v[1]
                    elif v[:1] == ["RECT"]:
                        pin["shapes"].append((layer, [float(x) for x in v[1:5]]))
                    i += 1
                pins.append(pin)
            elif w[:1] == ["OBS"]:
                i += 1
                layer = None
                while lines[i].split()[:1] != ["END"]:
                    v = lines[i].split()
                    if v[:1] == ["LAYER"]:
                        layer = v[1]
                    elif v[:1] == ["RECT"]:
                        obs.append((layer, [float(x) for x in v[1:5]]))
                    i += 1
            i += 1
        yield name, cls, size, obs, pins
        i += 1


def fmt(x):
    return ("%.4f" % x).rstrip("0").rstrip(".") or "0"


def write_library(rules, lef, out):
    out.write("# Converted from the Nangate45 cell LEF.\n")
    out.write(rules.rstrip() + "\n")
    out.write("LIBRARY\n")
    for name, cls, (w, h), obs, pins in lef_macros(lef):
        out.write("MODEL %s TYPE %s\nVERSION v0\n" % (name, CLASSES.get(cls, "STANDARD")))
        out.write("BOUNDARY (0 0) (0 %s) (%s %s) (%s 0)\n" % (fmt(h), fmt(w), fmt(h), fmt(w)))
        for layer, r in obs:
            out.write("WIRE LAYER %s RECT (%s %s) (%s %s)\n" % ((layer,) + tuple(map(fmt, r))))
        for pin in pins:
            if not pin["shapes"]:
                continue
            kind = pin["use"] or pin["dir"]
            out.write("PIN %s %s\n  PORT %s" % (pin["name"], kind, pin["name"]))
            layer = None
            for shape_layer, r in pin["shapes"]:
                if layer is not None and shape_layer != layer:
                    out.write(" LAYER %s\n   " % layer)
                layer = shape_layer
                out.write(" RECT (%s %s) (%s %s)" % tuple(map(fmt, r)))
            out.write(" LAYER %s\n" % layer)
        out.write("ENDVERSION\nENDMODEL\n")
    out.write("ENDLIBRARY\n")


def section(text, name):
    m = re.search(r"^%s \d+ ;(.*?)^END %s" % (name, name), text, re.S | re.M)
    return m.group(1) if m else ""


def write_circuit(deff, out):
    design = re.search(r"^DESIGN (\S+)", deff, re.M).group(1)
    comps = re.findall(r"^\s*-\s+(\S+)\s+(\S+)", section(deff, "COMPONENTS"), re.M)
    conns = {name: [] for name, _ in comps}
    for stmt in section(deff, "NETS").split(";"):
        m = re.match(r"\s*-\s+(\S+)(.*)", stmt, re.S)
        if not m:
            continue
        net = m.group(1)
        head = m.group(2).split("+")[0]
        for inst, pin in re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", head):
            if inst != "PIN" and inst in conns:
                conns[inst].append((net, pin))
    out.write("# Converted from the components and nets of %s.\nCIRCUIT %s\n" % (design, design))
    for name, model in comps:
        out.write("INSTANCE %s %s" % (name, model))
        for net, pin in conns[name]:
            out.write(" ( %s %s )" % (net, pin))
        out.write("\n")
    out.write("ENDCIRCUIT\n")


ORIENTS = {"N": 0, "FS": 1, "FN": 2, "S": 3}


def write_placement(lef, deff, out):
    sizes = {name: size for name, _, size, _, _ in lef_macros(lef)}
    dbu = float(re.search(r"^UNITS DISTANCE MICRONS (\d+)", deff, re.M).group(1))
    rows = sorted({int(y) for y in re.findall(r"^ROW \S+ \S+ -?\d+ (-?\d+)", deff, re.M)})
    comps = re.findall(r"^\s*-\s+(\S+)\s+(\S+).*?\+ (?:PLACED|FIXED) \( (-?\d+) (-?\d+) \) (\S+)",
                       section(deff, "COMPONENTS"), re.M)
    for name, model, x, y, orient in comps:
        w, h = sizes[model]
        x, y = int(x) / dbu, int(y) / dbu
        row = rows.index(int(y * dbu)) + 1 if int(y * dbu) in rows else 0
        out.write("%s %s %s %s %s %s %d %d\n" % (name, model, fmt(x), fmt(y), fmt(x + w), fmt(y + h),
                                                ORIENTS.get(orient, 0), row))


def main(argv):
    if len(argv) not in (6, 7):
        sys.exit(__doc__)
    par, lef, deff, lib_out, ckt_out = argv[1:6]
    rules = open(par).read()
    rules = rules[rules.index("RULES"):rules.index("ENDRULES") + len("ENDRULES")]
    with open(lib_out, "w") as out:
        write_library(rules, open(lef).read(), out)
    with open(ckt_out, "w") as out:
        write_circuit(open(deff).read(), out)
    if len(argv) == 7:
        with open(argv[6], "w") as out:
            write_placement(open(lef).read(), open(deff).read(), out)


if __name__ == "__main__":
    main(sys.argv)
