#!/usr/bin/env python3
"""Writes the netlist of a placed DEF as structural VHDL-87, and the DEF
again with every instance and net renamed to the name the VHDL gives it.

  def_to_vhdl.py CELLS.lef DESIGN.def OUT.vhdl OUT.def

VHDL-87 names are letters and digits with single underscores between them,
begin with a letter and ignore case, and the ports, signals, components and
instance labels of an architecture share one region: every other name is
made legal and unique.  Design pins named base[i] become bit_vector ports,
their bits indexed actuals.  Each cell gets a component declaration with its
signal pins (supply pins are left out); every instance a named port map,
an unconnected output "open".
"""
import re
import sys

RESERVED = set("""abs access after alias all and architecture array assert attribute begin block body buffer
bus case component configuration constant disconnect downto else elsif end entity exit file for function
generate generic guarded if in inout is label library linkage loop map mod nand new next nor not null of on
open or others out package port procedure process range record register rem report return select severity
signal subtype then to transport type units until use variable wait when while with xor""".split())
MODES = {"INPUT": "in", "OUTPUT": "out", "INOUT": "inout"}
BIT = re.compile(r"^(\w+)\[(\d+)\]$")


def lef_cells(text):
    """{macro: [(pin, mode)]} of the signal pins, in file order."""
    cells, macro, pin = {}, None, None
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "MACRO":
            macro = w[1]
            cells[macro] = []
        elif w[0] == "PIN" and macro:
            pin = [w[1], "in", True]
            cells[macro].append(pin)
        elif w[0] == "DIRECTION" and pin:
            pin[1] = MODES.get(w[1].rstrip(";"), "inout")
        elif w[0] == "USE" and pin and w[1].rstrip(";") in ("POWER", "GROUND"):
            pin[2] = False
        elif w[0] == "END" and len(w) > 1 and w[1] == macro:
            macro = pin = None
    return {m: [(p, d) for p, d, signal in pins if signal] for m, pins in cells.items()}


def section(text, name):
    m = re.search(r"^%s \d+ ;\n(.*?)^END %s" % (name, name), text, re.S | re.M)
    return m.group(1) if m else ""


def statements(body):
    return [s.strip() for s in re.split(r";\s*\n", body) if s.strip().startswith("-")]


class Names:
    """Legal, unique (without case) VHDL names."""

    def __init__(self):
        self.taken = set()

    def claim(self, name):
        self.taken.add(name.lower())
        return name

    def make(self, name):
        base = re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_") or "x"
        if not base[0].isalpha():
            base = "n_" + base
        if base.lower() in RESERVED:
            base += "_x"
        legal, k = base, 1
        while legal.lower() in self.taken:
            legal, k = "%s_%d" % (base, k), k + 1
        return self.claim(legal)


def main(lef, def_path, out_vhdl, out_def):
    cells = lef_cells(open(lef).read())
    text = open(def_path).read()
    design = re.search(r"^DESIGN (\S+) ;", text, re.M).group(1)
    comps = [s.split()[1:3] for s in statements(section(text, "COMPONENTS"))]
    pins = []
    for s in statements(section(text, "PINS")):
        name = s.split()[1]
        direction = re.search(r"\+ DIRECTION (\w+)", s)
        pins.append((name, MODES.get(direction.group(1) if direction else "INOUT", "inout")))
    nets = []
    for s in statements(section(text, "NETS")):
        name = s.split()[1]
        nets.append((name, re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", s.split("+")[0])))

    names = Names()
    names.claim(design)
    used = sorted({m for _, m in comps})
    for m in used:
        names.claim(m)
    # Ports: vectors for base[i], single bits otherwise; the port nets keep their names.
    vectors, ports = {}, []
    for name, mode in pins:
        b = BIT.match(name)
        if b:
            if b.group(1) not in vectors:
                vectors[b.group(1)] = [mode, []]
                ports.append(b.group(1))
            vectors[b.group(1)][1].append(int(b.group(2)))
        else:
            ports.append(name)
    for p in ports:
        names.claim(p)
    port_modes = dict(pins)
    net_name, actual = {}, {}
    for name, _ in nets:
        b = BIT.match(name)
        if name in port_modes:
            net_name[name] = name
            actual[name] = "%s(%s)" % (b.group(1), b.group(2)) if b else name
        else:
            net_name[name] = actual[name] = names.make(name)
    inst_name = {c: names.make(c) for c, _ in comps}

    connected = {}
    for net, conns in nets:
        for inst, pin in conns:
            if inst != "PIN":
                connected[(inst, pin)] = actual[net]

    out = ["-- %s: structural VHDL-87 of the placed design" % design, "entity %s is" % design, "  port ("]
    decls = []
    for p in ports:
        if p in vectors:
            mode, bits = vectors[p]
            decls.append("    %s : %s bit_vector(%d downto %d)" % (p, mode, max(bits), min(bits)))
        else:
            decls.append("    %s : %s bit" % (p, port_modes[p]))
    out.append(";\n".join(decls) + ");")
    out += ["end %s;" % design, "", "architecture structure of %s is" % design]
    for m in used:
        out.append("  component %s" % m)
        if cells.get(m):
            out.append("    port (" + "; ".join("%s : %s bit" % pd for pd in cells[m]) + ");")
        out.append("  end component;")
    for name, _ in nets:
        if name not in port_modes:
            out.append("  signal %s : bit;" % net_name[name])
    out.append("begin")
    for c, m in comps:
        assoc = []
        for pin, mode in cells.get(m, []):
            a = connected.get((c, pin))
            if a or mode == "out":
                assoc.append("%s => %s" % (pin, a or "open"))
        out.append("  %s : %s%s;" % (inst_name[c], m, " port map (%s)" % ", ".join(assoc) if assoc else ""))
    out.append("end structure;")
    open(out_vhdl, "w").write("\n".join(out) + "\n")

    # The DEF with the same names: components, and the nets with their connections.
    def rename_component(m):
        return m.group(1) + inst_name[m.group(2)] + m.group(3)

    def rename_net(s):
        head = re.match(r"(\s*-\s+)(\S+)", s)
        body = re.sub(r"\(\s*(\S+)\s+(\S+)\s*\)",
                      lambda m: "( %s %s )" % (inst_name.get(m.group(1), m.group(1)), m.group(2)), s[head.end():])
        return head.group(1) + net_name[head.group(2)] + body

    comps_body = section(text, "COMPONENTS")
    new_comps = re.sub(r"^(\s*-\s+)(\S+)(\s)", rename_component, comps_body, flags=re.M)
    nets_body = section(text, "NETS")
    new_nets = re.sub(r"^\s*-\s+.*?;\s*$", lambda m: rename_net(m.group(0)), nets_body, flags=re.M | re.S)
    text = text.replace(comps_body, new_comps).replace(nets_body, new_nets)
    open(out_def, "w").write(text)


if __name__ == "__main__":
    main(*sys.argv[1:5])
