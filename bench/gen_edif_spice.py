#!/usr/bin/env python3
"""Writes the generated inputs of the EDIF extraction and SPICE deck benchmark.

  gen_edif_spice.py --edif N out.edif    a flat EDIF netlist of N IHP SG13G2
                                         cell instances (a library of the
                                         cells' interfaces, a top cell of the
                                         instances and one net per output)
  gen_edif_spice.py --spice N out.sp     a flat SPICE deck of N calls of
                                         Nangate cells (pins in the CDL's
                                         order, the supplies last)
Each cell's inputs come from nets driven earlier (or the top's inputs), so
every net has a driver and one reader or more; the choice is seeded.
"""
import argparse
import random

from gen_verilog_netlist import CELLS

# (cell, inputs, outputs): the Verilog generator's IHP cells but its flip-flop
IHP = [c for c in CELLS if c[0] != "sg13g2_dfrbp_1"]
NANGATE = [
    ("INV_X1", ["A"], ["ZN"]),
    ("BUF_X1", ["A"], ["Z"]),
    ("NAND2_X1", ["A1", "A2"], ["ZN"]),
    ("NOR2_X1", ["A1", "A2"], ["ZN"]),
    ("AND2_X1", ["A1", "A2"], ["ZN"]),
    ("XOR2_X1", ["A", "B"], ["Z"]),
]


def netlist(count, library, rng):
    """(instance, cell, [(pin, net)]) for count instances, and the inputs."""
    inputs = [f"in{i}" for i in range(16)]
    nets = list(inputs)
    for i in range(count):
        cell, ins, outs = library[rng.randrange(len(library))]
        pins = [(p, nets[rng.randrange(max(0, len(nets) - 256), len(nets))]) for p in ins]
        driven = [f"n{i}_{k}" for k in range(len(outs))]
        pins += list(zip(outs, driven))
        nets += driven
        yield f"u{i}", cell, pins


def write_edif(path, count, rng):
    with open(path, "w") as f:
        f.write("(edif top (edifVersion 2 0 0) (edifLevel 0) (keywordMap (keywordLevel 0))\n")
        f.write(" (library cells (edifLevel 0) (technology (numberDefinition))\n")
        for cell, ins, outs in IHP:
            f.write(f"  (cell {cell} (cellType GENERIC) (view netlist (viewType NETLIST) (interface\n")
            for p in ins:
                f.write(f"   (port {p} (direction INPUT))\n")
            for p in outs:
                f.write(f"   (port {p} (direction OUTPUT))\n")
            f.write("  )))\n")
        f.write(" )\n (library work (edifLevel 0) (technology (numberDefinition))\n")
        f.write("  (cell top (cellType GENERIC) (view netlist (viewType NETLIST)\n   (interface\n")
        for i in range(16):
            f.write(f"    (port in{i} (direction INPUT))\n")
        f.write("   )\n   (contents\n")
        readers = {}
        for inst, cell, pins in netlist(count, IHP, rng):
            f.write(f"    (instance {inst} (viewRef netlist (cellRef {cell} (libraryRef cells))))\n")
            for pin, net in pins:
                readers.setdefault(net, []).append((pin, inst))
        for net, refs in readers.items():
            joined = " ".join(f"(portRef {p} (instanceRef {i}))" for p, i in refs)
            top = f"(portRef {net}) " if net.startswith("in") else ""
            f.write(f"    (net {net} (joined {top}{joined}))\n")
        f.write("   ))))\n (design top (cellRef top (libraryRef work))))\n")


def write_spice(path, count, rng):
    with open(path, "w") as f:
        f.write(f"* {count} calls of Nangate cells\n")
        for inst, cell, pins in netlist(count, NANGATE, rng):
            nets = " ".join(net for _, net in pins)
            f.write(f"X{inst} {nets} VDD VSS {cell}\n")
        f.write(".end\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--edif", type=int)
    ap.add_argument("--spice", type=int)
    ap.add_argument("out")
    a = ap.parse_args()
    rng = random.Random(88)
    if a.edif:
        write_edif(a.out, a.edif, rng)
    else:
        write_spice(a.out, a.spice, rng)


if __name__ == "__main__":
    main()
