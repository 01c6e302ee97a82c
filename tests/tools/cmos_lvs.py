#!/usr/bin/env python3
"""The transistor check of the CMOS netlist writer, in three steps.

  cmos_lvs.py cells CELLS.cdl DIR
      one cell file DIR/<cell>.net per subcircuit of the CDL: a line
      "e|p <drain> <gate> <source> <bulk> <W> <L> 0 0" per MOS device
      (micron values), the cell's own node names kept.
  cmos_lvs.py mcards DESIGN.net OUT.sp
      the writer's transistor lines as M cards of one subcircuit "top".
  cmos_lvs.py xcalls CELLS.cdl DESIGN.ckt OUT.sp
      the circuit file as X calls of the CDL subcircuits, inside "top",
      followed by the subcircuits it uses; an unconnected pin is the node
      "<instance>.<pin>", as the writer names a cell node that meets no net.

Supply nodes VDD and VSS are global in both decks.
"""
import os
import re
import sys

MOS = {"NMOS_VTL": "e", "PMOS_VTL": "p"}
MODELS = {"e": "NMOS_VTL", "p": "PMOS_VTL"}


def subcircuits(text):
    """{name: (ports, body lines)} of a CDL text."""
    cells, name = {}, None
    for line in text.splitlines():
        w = line.split()
        if not w or line.startswith("*"):
            continue
        if w[0].upper() == ".SUBCKT":
            name, ports, body = w[1], w[2:], []
            cells[name] = (ports, body)
        elif w[0].upper() == ".ENDS":
            name = None
        elif name:
            body.append(line)
    return cells


def micron(value):
    return float(value.split("=")[1].rstrip("uU"))


def cells(cdl, directory):
    os.makedirs(directory, exist_ok=True)
    for name, (ports, body) in subcircuits(open(cdl).read()).items():
        out = []
        for line in body:
            w = line.split()
            if w[0][0] in "mM" and w[5] in MOS:
                params = {p.split("=")[0].upper(): p for p in w[6:]}
                out.append("%s %s %s %s %s %g %g 0 0" % (MOS[w[5]], w[1], w[2], w[3], w[4], micron(params["W"]),
                                                        micron(params["L"])))
        open("%s/%s.net" % (directory, name), "w").write("* %s\n" % name + "\n".join(out) + ("\n" if out else ""))


def node(name):
    return re.sub(r"[^A-Za-z0-9_.\[\]$]", "_", name)


def mcards(design_net, out_sp):
    lines = [".GLOBAL VDD VSS", ".SUBCKT top"]
    for k, line in enumerate(open(design_net)):
        w = line.split()
        if len(w) < 7:
            continue
        lines.append("M%d %s %s %s %s %s W=%sU L=%sU" % (k, node(w[1]), node(w[2]), node(w[3]), node(w[4]),
                                                       MODELS[w[0][0]], w[5], w[6]))
    lines += [".ENDS", ""]
    open(out_sp, "w").write("\n".join(lines))


def xcalls(cdl, design_ckt, out_sp):
    subs = subcircuits(open(cdl).read())
    insts, current = [], None
    for line in open(design_ckt):
        w = line.split()
        if w and w[0] == "INSTANCE":
            current = (w[1], w[2], {})
            insts.append(current)
        elif current and w:
            for net, pin in re.findall(r"\((\S+) (\S+)\)", line):
                current[2][pin] = net
    lines = [".GLOBAL VDD VSS", ".SUBCKT top"]
    used = set()
    for name, model, pins in insts:
        if model not in subs:
            continue  # the design's port cells
        used.add(model)
        nodes = [p if p in ("VDD", "VSS") else pins.get(p, "%s.%s" % (name, p)) for p in subs[model][0]]
        lines.append("X%s %s %s" % (node(name), " ".join(node(n) for n in nodes), model))
    lines.append(".ENDS")
    for model in sorted(used):
        ports, body = subs[model]
        lines.append(".SUBCKT %s %s" % (model, " ".join(ports)))
        lines += body
        lines.append(".ENDS")
    open(out_sp, "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    {"cells": cells, "mcards": mcards, "xcalls": xcalls}[sys.argv[1]](*sys.argv[2:])
