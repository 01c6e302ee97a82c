#!/usr/bin/env python3
"""Writes copies of gcd's Nangate45 files that carry antenna figures, and a
copy of its routed DEF with a long metal1 wire added on one gate.

  seed_antenna.py TECH.lef CELLS.lef RULES.par CELLS.lib IN.def OUTDIR [RATIO1 RATIO]

OUTDIR receives tech.lef, cells.lef, gcd.par, gcd.lib and seeded.def.  The
figures are the same in the LEF and in the native files: every input pin
a gate of GATE square microns, every output pin a driver of DIFF square
microns of diffusion, an area ratio of RATIO1 on metal1 and RATIO on the
layers above (by default 200 and 1000: gcd as it stands stays below them,
the wire does not).  The wire belongs to net _208_ and lands on pin A2 of cell
_544_ (NAND2_X1), the leftmost pin of a cell at the left end of its row;
it runs left into the empty strip beside the rows and down it.  One line on
standard output gives the box of the wire in microns:

  seed antenna metal1 X1 Y1 X2 Y2
"""
import os
import re
import sys

GATE, DIFF = 0.005, 0.1
RATIOS = [200.0, 1000.0]
UNITS = 2000.0
NET, CELL = "_208_", "- _544_ NAND2_X1 + PLACED ( 2660 44800 ) FS ;"
# A2 of the flipped cell spans (2780 46200) (3030 46550); the wire is 0.07
# wide like metal1's own.
Y, X_PIN, X_STRIP, Y_END = 46375, 2900, 400, 6000
WIRES = ["metal1 ( %d %d ) ( %d * )" % (X_PIN, Y, X_STRIP), "metal1 ( %d %d ) ( * %d )" % (X_STRIP, Y, Y_END)]
BOX = (X_STRIP - 70, Y_END - 70, X_PIN + 70, Y + 70)


def ratio(layer):
    return RATIOS[0] if layer == "metal1" else RATIOS[1]


def lef_tech(text):
    """Each routing layer gets its ANTENNAAREARATIO before its END."""
    def layer(m):
        body = m.group(0)
        if not re.search(r"^\s*TYPE\s+ROUTING\s*;", body, re.M):
            return body
        end = body.rindex("END")
        return body[:end] + "ANTENNAAREARATIO %g ;\n" % ratio(m.group(1)) + body[end:]
    return re.sub(r"^LAYER\s+(\S+)\s*$.*?^END\s+\1\b", layer, text, flags=re.M | re.S)


def lef_cells(text):
    """Each signal pin gets its gate or diffusion area after DIRECTION."""
    def direction(m):
        if m.group(2) == "INPUT":
            return m.group(0) + "\n%sANTENNAGATEAREA %g ;" % (m.group(1), GATE)
        if m.group(2) == "OUTPUT":
            return m.group(0) + "\n%sANTENNADIFFAREA %g ;" % (m.group(1), DIFF)
        return m.group(0)
    return re.sub(r"^(\s*)DIRECTION\s+(INPUT|OUTPUT)\s*;", direction, text, flags=re.M)


def native_rules(text):
    layers = re.findall(r"^LAYER\s+(\S+)\s+\S+\s+\S+\s+\S+\s+METAL\s*$", text, re.M)
    ratios = "".join("ANTENNAAREARATIO %s %g\n" % (l, ratio(l)) for l in layers)
    return text.replace("\nENDRULES", "\n" + ratios + "ENDRULES", 1)


def native_cells(text):
    """The PORT lines of input pins end in GATE_AREA, of outputs in
    DIFFUSION_AREA."""
    out, kind = [], None
    for line in text.split("\n"):
        w = line.split()
        if w[:1] == ["PIN"]:
            kind = w[2] if len(w) > 2 else None
        elif w[:1] == ["PORT"] and kind == "I":
            line += " GATE_AREA %g" % GATE
        elif w[:1] == ["PORT"] and kind == "O":
            line += " DIFFUSION_AREA %g" % DIFF
        out.append(line)
    return "\n".join(out)


def seeded_def(text):
    if CELL not in text:
        sys.exit("no cell %s" % CELL)
    out, current = [], False
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("- "):
            current = s.split()[1] == NET
        out.append(line)
        if current and s.startswith("+ ROUTED"):
            out += ["      NEW %s" % w for w in WIRES]
            current = False
    return "\n".join(out)


def main():
    if len(sys.argv) not in (7, 9):
        sys.exit(__doc__)
    tech, cells, rules, lib, design, outdir = sys.argv[1:7]
    if len(sys.argv) == 9:
        RATIOS[:] = [float(v) for v in sys.argv[7:]]
    read = lambda f: open(f).read()
    for name, text in (("tech.lef", lef_tech(read(tech))), ("cells.lef", lef_cells(read(cells))),
                       ("gcd.par", native_rules(read(rules))), ("gcd.lib", native_cells(read(lib))),
                       ("seeded.def", seeded_def(read(design)))):
        open(os.path.join(outdir, name), "w").write(text)
    print("seed antenna metal1 %s" % " ".join("%g" % (v / UNITS) for v in BOX))


if __name__ == "__main__":
    main()
