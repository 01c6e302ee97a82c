#!/usr/bin/env python3
"""Writes a gate-level Verilog netlist on the IHP SG13G2 cells that gcd uses.

  gen_verilog_netlist.py out.v --flat N         one module of N cell instances
  gen_verilog_netlist.py out.v --blocks K --cells N
                                                 a top module of K instances of
                                                 a block of N cells, chained
                                                 through 16-bit vector ports
"""
import argparse
import random

# (cell, inputs, outputs)
CELLS = [
    ("sg13g2_inv_1", ["A"], ["Y"]),
    ("sg13g2_buf_1", ["A"], ["X"]),
    ("sg13g2_nand2_1", ["A", "B"], ["Y"]),
    ("sg13g2_nor2_1", ["A", "B"], ["Y"]),
    ("sg13g2_xor2_1", ["A", "B"], ["X"]),
    ("sg13g2_a21oi_1", ["A1", "A2", "B1"], ["Y"]),
    ("sg13g2_dfrbp_1", ["CLK", "D", "RESET_B"], ["Q", "Q_N"]),
]


def cells(out, count, inputs, rng, prefix="n"):
    """count instances over the given input nets; answers the nets they drive."""
    nets = list(inputs)
    for i in range(count):
        cell, ins, outs = CELLS[rng.randrange(len(CELLS))]
        driven = [f"{prefix}{i}_{k}" for k in range(len(outs))]
        out.write("".join(f"  wire {d};\n" for d in driven))
        pins = [f".{p}({nets[rng.randrange(len(nets))] if p != 'CLK' else 'clk'})" for p in ins]
        pins += [f".{p}({d})" for p, d in zip(outs, driven)]
        out.write(f"  {cell} u{i} ({', '.join(pins)});\n")
        nets.extend(driven)
        if len(nets) > 4096:
            del nets[: len(nets) - 4096]
    return nets


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--flat", type=int)
    ap.add_argument("--blocks", type=int)
    ap.add_argument("--cells", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    with open(a.out, "w") as out:
        if a.flat:
            ins = [f"i{k}" for k in range(64)]
            out.write(f"module top (clk, {', '.join(ins)}, o);\n  input clk, {', '.join(ins)};\n  output o;\n")
            nets = cells(out, a.flat, ins, rng)
            out.write(f"  sg13g2_buf_1 uo (.A({nets[-1]}), .X(o));\nendmodule\n")
            return
        out.write("module blk (clk, i, o);\n  input clk;\n  input [15:0] i;\n  output [15:0] o;\n")
        nets = cells(out, a.cells, [f"i[{k}]" for k in range(16)], rng)
        for k in range(16):
            out.write(f"  sg13g2_buf_1 b{k} (.A({nets[-1 - k]}), .X(o[{k}]));\n")
        out.write("endmodule\n")
        out.write("module top (clk, i, o);\n  input clk;\n  input [15:0] i;\n  output [15:0] o;\n")
        for b in range(a.blocks):
            out.write(f"  wire [15:0] c{b};\n")
        for b in range(a.blocks):
            src = "i" if b == 0 else f"c{b - 1}"
            dst = "o" if b == a.blocks - 1 else f"c{b}"
            # The halves swapped: a concatenation of part-selects.
            out.write(f"  blk k{b} (.clk(clk), .i({{{src}[7:0], {src}[15:8]}}), .o({dst}));\n")
        out.write("endmodule\n")


if __name__ == "__main__":
    main()
