#!/usr/bin/env python3
# The die and the rows of a DEF as a reader outside the suite sees them:
#   def_extents.py DESIGN.def LEF...
# prints "die llx lly urx ury" (DIEAREA) and "rows llx lly urx ury" (the
# box of every ROW statement, each row DO x BY y sites of its site's SIZE
# from the LEF files, turned for the orientations E, W, FE and FW), in
# microns.
import re
import sys


def sites(lef_files):
    sizes = {}
    for path in lef_files:
        text = open(path).read()
        for m in re.finditer(r"^\s*SITE\s+(\S+)(.*?)^\s*END\s+\1", text, re.S | re.M):
            size = re.search(r"SIZE\s+([-\d.]+)\s+BY\s+([-\d.]+)", m.group(2))
            if size:
                sizes[m.group(1)] = (float(size.group(1)), float(size.group(2)))
    return sizes


def main():
    def_text = open(sys.argv[1]).read()
    sizes = sites(sys.argv[2:])
    units = float(re.search(r"UNITS\s+DISTANCE\s+MICRONS\s+(\d+)", def_text).group(1))
    die = [float(v) / units for v in re.search(
        r"DIEAREA\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)", def_text).groups()]
    box = [float("inf"), float("inf"), float("-inf"), float("-inf")]
    row = re.compile(r"^\s*ROW\s+\S+\s+(\S+)\s+(-?\d+)\s+(-?\d+)\s+(\S+)"
                     r"(?:\s+DO\s+(\d+)\s+BY\s+(\d+)(?:\s+STEP\s+(-?\d+)\s+(-?\d+))?)?", re.M)
    for m in row.finditer(def_text):
        width, height = sizes[m.group(1)]
        if m.group(4) in ("E", "W", "FE", "FW"):
            width, height = height, width
        x, y = float(m.group(2)) / units, float(m.group(3)) / units
        nx, ny = int(m.group(5) or 1), int(m.group(6) or 1)
        sx = float(m.group(7) or 0) / units or width
        sy = float(m.group(8) or 0) / units or height
        x2 = x + (nx - 1) * sx + width
        y2 = y + (ny - 1) * sy + height
        box = [min(box[0], x), min(box[1], y), max(box[2], x2), max(box[3], y2)]
    print("die %.4f %.4f %.4f %.4f" % tuple(die))
    print("rows %.4f %.4f %.4f %.4f" % tuple(box))


main()
