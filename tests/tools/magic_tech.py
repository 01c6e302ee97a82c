#!/usr/bin/env python3
"""Writes a Magic technology file whose rules come from LEF files:

  magic_tech.py TECH OUT LEF [LEF ...]

TECH is a technology file naming the metal and cut types (its types,
contact and lef sections; its cifoutput scalefactor, in nanometers, is
the size of one unit); OUT gets the same file with
  - the lef section naming the LEF's routing and cut layers, in LEF order,
    after TECH's routing and cut types in its own order (so a LEF with
    other layer names reads onto the same types);
  - the contacts made stackable (vias of neighbouring cuts on one another);
  - a connect section joining each metal to the cuts above and below it;
  - a drc section with each routing layer's WIDTH and least SPACING (the
    SPACING statements, or the first entry of a SPACINGTABLE) and each cut
    layer's WIDTH and SPACING, the cuts counted with the metal they join;
  - an extract section, so that "extract all" and ext2spice give the nets
    (unless TECH has one of its own, which is kept).
"""
import re
import sys


def lef_layers(paths):
    """[(name, 'ROUTING'|'CUT', width, spacing)] in LEF order (microns)."""
    layers = []
    for path in paths:
        text = re.sub(r"#[^\n]*", "", open(path).read())
        for m in re.finditer(r"^\s*LAYER\s+(\S+)\s*$(.*?)^\s*END\s+\1\b", text, re.M | re.S):
            name, body = m.group(1), m.group(2)
            kind = re.search(r"^\s*TYPE\s+(\S+)\s*;", body, re.M)
            if not kind or kind.group(1) not in ("ROUTING", "CUT") or any(l[0] == name for l in layers):
                continue
            width = re.search(r"^\s*WIDTH\s+([\d.]+)\s*;", body, re.M)
            spacings = [float(v) for v in re.findall(r"^\s*SPACING\s+([\d.]+)", body, re.M)]
            table = re.search(r"SPACINGTABLE\s+PARALLELRUNLENGTH[\s\d.]*?WIDTH\s+[\d.]+\s+([\d.]+)", body)
            if table:
                spacings.append(float(table.group(1)))
            layers.append((name, kind.group(1), float(width.group(1)) if width else None,
                           min(spacings) if spacings else None))
    return layers


def section(text, name):
    """(start, end) of the body of the section `name` (between its name line and 'end')."""
    m = re.search(r"^%s\s*\n(.*?)^end\s*$" % name, text, re.M | re.S)
    if not m:
        sys.exit("magic_tech.py: the technology file has no %s section" % name)
    return m.start(1), m.end(1)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    tech, out, lefs = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = open(tech).read()
    scale = re.search(r"^\s*scalefactor\s+([\d.]+)\s+nanometers", text, re.M)
    if not scale:
        sys.exit("magic_tech.py: the technology file's cifoutput gives no scalefactor in nanometers")
    unit = float(scale.group(1)) / 1000  # microns per unit
    a, b = section(text, "lef")
    entries = [l.split() for l in text[a:b].splitlines() if l.split()]
    kinds = {"ROUTING": [e for e in entries if e[0] == "routing"], "CUT": [e for e in entries if e[0] == "cut"]}
    contacts = {}
    ca, cb = section(text, "contact")
    for line in text[ca:cb].splitlines():
        f = line.split()
        if len(f) == 3:
            contacts[f[0]] = f[1:]
    layers = lef_layers(lefs)
    seen = {"ROUTING": 0, "CUT": 0}
    types = []  # (magic type, kind, width, spacing)
    for name, kind, width, spacing in layers:
        if seen[kind] >= len(kinds[kind]):
            sys.exit("magic_tech.py: the LEF has more %s layers than the technology file" % kind.lower())
        entry = kinds[kind][seen[kind]]
        seen[kind] += 1
        if name not in entry[2:]:
            entry.append(name)
        types.append((entry[1], kind, width, spacing))
    lef_body = "".join("    %s\n" % " ".join(e) for e in kinds["ROUTING"] + kinds["CUT"])

    def units(v):
        return int(round(v / unit))

    # Each metal with the cuts that touch it: the cut's area is metal on
    # both its planes.
    metal = {}
    for t, kind, _, _ in types:
        if kind == "ROUTING":
            metal[t] = [t] + [c for c, joined in contacts.items() if t in joined]
    connect, drc = [], []
    for t, kind, width, spacing in types:
        if kind == "ROUTING":
            group = ",".join(metal[t])
            connect.append("    %s %s\n" % (group, group))
            if width:
                drc.append('    width %s %d "%s width < %g"\n' % (group, units(width), t, width))
            if spacing:
                drc.append('    spacing %s %s %d touching_ok "%s spacing < %g"\n' % (group, group, units(spacing), t, spacing))
        else:
            if width:
                drc.append('    width %s %d "%s width < %g"\n' % (t, units(width), t, width))
            if spacing:
                drc.append('    spacing %s %s %d touching_ok "%s spacing < %g"\n' % (t, t, units(spacing), t, spacing))
    planes = re.findall(r"^\s*(\S+)\s+(\S+)\s*$", text[slice(*section(text, "types"))], re.M)
    extract = ["    style default\n", "    cscale 1\n", "    lambda %g\n" % (unit * 100), "    step 100\n",
               "    sidehalo 0\n"]
    order = []
    for plane, _ in planes:
        if plane not in order:
            order.append(plane)
    extract += ["    planeorder %s %d\n" % (p, k) for k, p in enumerate(order)]
    for t, kind, _, _ in types:
        if kind == "ROUTING":
            extract.append("    resist %s 1\n" % ",".join(metal[t]))
    # Vias of neighbouring cuts stand on one another.
    contact_body = text[ca:cb] if re.search(r"^\s*stackable\b", text[ca:cb], re.M) else text[ca:cb] + "    stackable\n"
    # A technology that gives its own extract section (with capacitances)
    # keeps it.
    ea, eb = section(text, "extract")
    own_extract = text[ea:eb] if text[ea:eb].strip() else "".join(extract)
    for name, body in (("contact", contact_body), ("lef", lef_body), ("connect", "".join(connect)), ("drc", "".join(drc)),
                       ("extract", own_extract)):
        a, b = section(text, name)
        text = text[:a] + body + text[b:]
    open(out, "w").write(text)


if __name__ == "__main__":
    main()
