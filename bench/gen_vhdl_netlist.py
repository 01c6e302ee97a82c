#!/usr/bin/env python3
"""Writes generated flat netlists on the Nangate45 cells.

  gen_vhdl_netlist.py vhdl OUT.vhdl N     a VHDL-87 entity "flat" of N cell
                                          instances (INV_X1 and NAND2_X1 in a
                                          chain), with component declarations,
                                          signals and named port maps
  gen_vhdl_netlist.py ckt OUT.ckt N [K]   a circuit file of N instances (INV_X1,
                                          BUF_X1, NAND2_X1 in turn); with K,
                                          every K-th NAND2_X1 has its A2 on
                                          another net and the last K instances
                                          are renamed, so that two files compare
                                          to a list of changes
"""
import sys


def vhdl(path, n):
    with open(path, "w") as out:
        w = out.write
        w("entity flat is\n  port (a : in bit; y : out bit);\nend flat;\n\narchitecture structure of flat is\n")
        w("  component INV_X1\n    port (A : in bit; ZN : out bit);\n  end component;\n")
        w("  component NAND2_X1\n    port (A1 : in bit; A2 : in bit; ZN : out bit);\n  end component;\n")
        for i in range(n):
            w("  signal n%d : bit;\n" % i)
        w("begin\n")
        for i in range(n):
            src = "a" if i == 0 else "n%d" % (i - 1)
            if i % 2:
                w("  u%d : NAND2_X1 port map (A1 => %s, A2 => n%d, ZN => n%d);\n" % (i, src, max(0, i - 2), i))
            else:
                w("  u%d : INV_X1 port map (A => %s, ZN => n%d);\n" % (i, src, i))
        w("  y <= n%d;\nend structure;\n" % (n - 1))


def ckt(path, n, k=0):
    with open(path, "w") as out:
        w = out.write
        w("CIRCUIT t\n")
        for i in range(n):
            src = "a" if i == 0 else "n%d" % (i - 1)
            name = "v%d" % i if k and i >= n - k else "u%d" % i
            kind = i % 3
            if kind == 0:
                w(" INSTANCE %s INV_X1\n  (%s A) (n%d ZN)\n" % (name, src, i))
            elif kind == 1:
                w(" INSTANCE %s BUF_X1\n  (%s A) (n%d Z)\n" % (name, src, i))
            else:
                other = "n%d" % max(0, i - (7 if k and i % (3 * k) == 2 else 2))
                w(" INSTANCE %s NAND2_X1\n  (%s A1) (%s A2) (n%d ZN)\n" % (name, src, other, i))
        w("ENDCIRCUIT\n")


if __name__ == "__main__":
    kind, path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if kind == "vhdl":
        vhdl(path, n)
    else:
        ckt(path, n, int(sys.argv[4]) if len(sys.argv) > 4 else 0)
