#!/usr/bin/env python3
"""Writes a routed DEF of one clock-like net of N pins on the Nangate45 cells.

Instances INV_X1 stand in rows of 100; the first drives the net from its ZN
pin, every other one is a load at its A pin.  Each pin drops through via1_4
to a metal2 stub up to its row's metal3 trunk (via2_5), and the trunks meet a
metal4 spine at the left edge (via3_2): one tree of about 4 N shapes.

Usage: gen_clock_net_def.py OUTPUT --pins N
"""
import argparse

UNITS = 2000
ROW_HEIGHT, STEP, PER_ROW = 2800, 760, 100
A_PIN, ZN_PIN = (220, 1220), (560, 1400)  # centres of the pins in INV_X1
SPINE_X = 100


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--pins", type=int, required=True)
    args = parser.parse_args()
    n = args.pins
    rows = -(-n // PER_ROW)
    die_x, die_y = PER_ROW * STEP + 2 * STEP, rows * ROW_HEIGHT + ROW_HEIGHT
    with open(args.output, "w") as out:
        w = out.write
        w("VERSION 5.8 ;\nDIVIDERCHAR \"/\" ;\nBUSBITCHARS \"[]\" ;\nDESIGN clock ;\n")
        w("UNITS DISTANCE MICRONS %d ;\nDIEAREA ( 0 0 ) ( %d %d ) ;\n" % (UNITS, die_x, die_y))
        w("COMPONENTS %d ;\n" % n)
        for i in range(n):
            w("- u%d INV_X1 + PLACED ( %d %d ) N ;\n" % (i, STEP + (i % PER_ROW) * STEP, (i // PER_ROW) * ROW_HEIGHT))
        w("END COMPONENTS\nNETS 1 ;\n- clk")
        for i in range(n):
            w(" ( u%d %s )" % (i, "ZN" if i == 0 else "A"))
        w("\n")
        first = True
        trunks = []
        for r in range(rows):
            y0 = r * ROW_HEIGHT
            yt = y0 + 2400
            last_x = SPINE_X
            for i in range(r * PER_ROW, min(n, (r + 1) * PER_ROW)):
                dx, dy = ZN_PIN if i == 0 else A_PIN
                x, y = STEP + (i % PER_ROW) * STEP + dx, y0 + dy
                w("  %s metal1 ( %d %d ) via1_4\n" % ("+ ROUTED" if first else "NEW", x, y))
                first = False
                w("  NEW metal2 ( %d %d ) ( * %d ) via2_5\n" % (x, y, yt))
                last_x = x
            w("  NEW metal3 ( %d %d ) ( %d * )\n" % (SPINE_X, yt, last_x))
            w("  NEW metal3 ( %d %d ) via3_2\n" % (SPINE_X, yt))
            trunks.append(yt)
        if len(trunks) > 1:
            w("  NEW metal4 ( %d %d ) ( * %d )\n" % (SPINE_X, trunks[0], trunks[-1]))
        w("  ;\nEND NETS\nEND DESIGN\n")


if __name__ == "__main__":
    main()
