#!/usr/bin/env python3
"""A YAL design shaped like the classic building-block floorplanning
benchmarks: hard blocks of random size with terminals on their sides, pads,
and a parent whose network places one instance of each on shared nets.

usage: yal_blocks.py OUT.yal BLOCKS PADS NETS [SEED]
Prints "instances nets" of the design written."""
import random
import sys


def main():
    out, blocks, pads, nets = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = random.Random(int(sys.argv[5]) if len(sys.argv) > 5 else 1)
    lines, cells = [], []
    for b in range(1, blocks + 1):
        w, h = rng.randrange(20, 200), rng.randrange(20, 200)
        terms = rng.randrange(3, 9)
        lines += [f"MODULE bk{b};", "TYPE GENERAL;", f"WIDTH {w};", f"HEIGHT {h};", "IOLIST;"]
        for t in range(terms):
            side = rng.choice(["BOTTOM", "TOP", "LEFT", "RIGHT"])
            span = w if side in ("BOTTOM", "TOP") else h
            layer = rng.choice(["METAL1", "METAL2"])
            lines.append(f"P{t} B {side} {rng.randrange(1, span)} 2 {layer};")
        lines += ["ENDIOLIST;", "ENDMODULE;"]
        cells.append((f"b{b}", f"bk{b}", terms))
    for p in range(1, pads + 1):
        lines += [f"MODULE pad{p};", "TYPE PAD;", "WIDTH 40;", "HEIGHT 40;", "IOLIST;", "IO B BOTTOM 20 4 METAL2;",
                  "ENDIOLIST;", "ENDMODULE;"]
        cells.append((f"p{p}", f"pad{p}", 1))
    lines += ["MODULE chip;", "TYPE PARENT;", "IOLIST;", "VDD PWR;", "ENDIOLIST;", "NETWORK;"]
    used = set()
    for inst, model, terms in cells:
        names = [f"n{rng.randrange(1, nets + 1)}" for _ in range(terms)]
        used.update(names)
        lines.append(f"{inst} {model} {' '.join(names)};")
    lines += ["ENDNETWORK;", "ENDMODULE;"]
    with open(out, "w") as f:
        f.write("/* building blocks, pads and their network */\n" + "\n".join(lines) + "\n")
    print(len(cells), len(used))


if __name__ == "__main__":
    main()
