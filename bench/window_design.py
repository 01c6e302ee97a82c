#!/usr/bin/env python3
"""A routed design for timing the router window: the generated design of
tests/tools/maze_fixture.py (native files and DEF) with NETS wiring of
random straight segments on M1 (horizontal) and M2 (vertical), so that the
restored routing holds about RECTS rectangles.  The wiring is not a legal
routing; it is something to draw.

  window_design.py OUTDIR RECTS [--size MICRONS]
"""
import argparse
import os
import random
import re
import subprocess
import sys

args = argparse.ArgumentParser()
args.add_argument("out")
args.add_argument("rects", type=int)
args.add_argument("--size", type=int, default=0)
a = args.parse_args()
size = a.size or max(60, int((a.rects * 4) ** 0.5) // 2 * 2)
nets = max(5, min(2000, a.rects // 200))
here = os.path.dirname(os.path.abspath(__file__))
subprocess.check_call([sys.executable, os.path.join(here, "../tests/tools/maze_fixture.py"), a.out,
                       "--width", str(size), "--height", str(size), "--nets", str(nets), "--scatter", "20"])
path = os.path.join(a.out, "d.def")
text = open(path).read()
rng = random.Random(1)
per_net = a.rects // nets
units = 1000
lo, hi = 1 * units, (size - 1) * units


def wiring():
    words = []
    for k in range(per_net):
        x, y = rng.randrange(lo, hi, 500), rng.randrange(lo, hi, 500)
        step = rng.randrange(1000, 8000, 500)
        if k % 2 == 0:
            words.append("%s M1 ( %d %d ) ( %d * )" % ("NEW" if words else "+ ROUTED", x, y, min(hi, x + step)))
        else:
            words.append("%s M2 ( %d %d ) ( * %d )" % ("NEW" if words else "+ ROUTED", x, y, min(hi, y + step)))
    return "\n    ".join(words)


def routed(match):
    return match.group(1) + "\n  " + wiring() + "\n  + USE SIGNAL ;"


text = re.sub(r"(- n\d+\n  [^\n]*)\n  \+ USE SIGNAL ;", routed, text)
open(path, "w").write(text)
print("design %s: %d nets of %d segments, %d microns square" % (a.out, nets, per_net, size))
