#!/usr/bin/env python3
"""Writes a placed DEF design as a SPICE deck of calls of the cells of a CDL
library: one .subckt named after the design with the DEF's pins as ports,
one X card per component with its nets in the cell's .SUBCKT pin order.
Supply pins take the special net named like them; a pin on no net gets a
net of its own.  With --ngspice a second deck is written that includes the
first with stub models for the transistors and calls the design once, for
ngspice to parse.

usage: def_to_spice.py DESIGN.def LIBRARY.cdl OUT.sp [--include PATH] [--ngspice OUT2.sp]
"""
import re
import sys


def read_cdl(path):
    pins, models = {}, set()
    for line in open(path):
        words = line.split()
        if words and words[0].upper() == ".SUBCKT":
            pins[words[1]] = words[2:]
        elif words and words[0][0] in "Mm" and len(words) >= 6:
            models.add(words[5])
    return pins, models


def sections(text, name):
    m = re.search(r"^%s\b.*?;(.*?)^END %s" % (name, name), text, re.S | re.M)
    return m.group(1) if m else ""


def main(argv):
    args = [a for a in argv[1:]]
    include = None
    ngspice = None
    if "--include" in args:
        i = args.index("--include")
        include = args[i + 1]
        del args[i:i + 2]
    if "--ngspice" in args:
        i = args.index("--ngspice")
        ngspice = args[i + 1]
        del args[i:i + 2]
    def_path, cdl_path, out_path = args
    text = open(def_path).read()
    design = re.search(r"^DESIGN\s+(\S+)", text, re.M).group(1)
    cell_pins, models = read_cdl(cdl_path)
    components = re.findall(r"^\s*-\s+(\S+)\s+(\S+)", sections(text, "COMPONENTS"), re.M)
    ports = re.findall(r"^\s*-\s+(\S+)\s+\+\s+NET", sections(text, "PINS"), re.M)
    bound = {}  # (instance, pin) -> net
    for block, special in ((sections(text, "NETS"), False), (sections(text, "SPECIALNETS"), True)):
        for net in re.split(r";\s*$", block, flags=re.M):
            m = re.match(r"\s*-\s+(\S+)(.*)", net, re.S)
            if not m:
                continue
            name = m.group(1)
            for inst, pin in re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", m.group(2).split("+")[0]):
                if inst == "PIN":
                    continue
                if inst == "*":
                    for c, _ in components:
                        bound.setdefault((c, pin), name)
                else:
                    bound[(inst, pin)] = name
    loose = 0
    with open(out_path, "w") as out:
        out.write("* %s from %s as calls of the cells of %s\n" % (design, def_path.split("/")[-1],
                                                             cdl_path.split("/")[-1]))
        if include:
            out.write(".include %s\n" % include)
        out.write(".subckt %s %s\n" % (design, " ".join(ports)))
        for inst, cell in components:
            nets = []
            for pin in cell_pins[cell]:
                net = bound.get((inst, pin))
                if net is None:
                    loose += 1
                    net = "nc_%d" % loose
                nets.append(net)
            out.write("X%s %s %s\n" % (inst, " ".join(nets), cell))
        out.write(".ends %s\n" % design)
    if ngspice:
        with open(ngspice, "w") as out:
            out.write("* ngspice parse check of %s\n" % out_path.split("/")[-1])
            for m in sorted(models):
                out.write(".model %s %s level=1\n" % (m, "pmos" if m.upper().startswith("P") else "nmos"))
            out.write(".include %s\n" % out_path.split("/")[-1])
            out.write("Xtop %s %s\n" % (" ".join(ports), design))
            out.write(".end\n")


if __name__ == "__main__":
    main(sys.argv)
