#!/usr/bin/env python3
"""Writes the placement of a DEF as the placement snapshot (.pl2) the placer
leaves for the router, and lists the DEF's rows.

  def_to_pl2.py CELLS.lef DESIGN.def OUT.pl2

Each placed component whose lower edge stands on a row becomes the line

  NAME MODEL v0 LLX LLY URX URY ORIENT ROW

(microns; the box from the macro's LEF size; rows counted from the lowest
row of the DEF), listed row by row and from left to right in a row, as
the placer writes them.  Standard output gets one line per row:

  row N X1 Y1 X2 Y2

its box in microns (origin, sites times step, and the height of the cells
that stand on it).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nangate45_to_native import ORIENTS, fmt, lef_macros, section  # noqa: E402


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    lef, deff = open(argv[1]).read(), open(argv[2]).read()
    sizes = {name: size for name, _, size, _, _ in lef_macros(lef)}
    dbu = float(re.search(r"^UNITS DISTANCE MICRONS (\d+)", deff, re.M).group(1))
    rows = sorted((int(y), int(x), int(n) * int(step)) for x, y, n, step in
                  re.findall(r"^ROW \S+ \S+ (-?\d+) (-?\d+) \S+ DO (\d+) BY 1 STEP (\d+) 0", deff, re.M))
    row_of = {y: i + 1 for i, (y, _, _) in enumerate(rows)}
    comps = re.findall(r"^\s*-\s+(\S+)\s+(\S+).*?\+ (?:PLACED|FIXED) \( (-?\d+) (-?\d+) \) (\S+)",
                       section(deff, "COMPONENTS"), re.M)
    cells = sorted((row_of[int(y)], int(x), name, model, orient)
                   for name, model, x, y, orient in comps if int(y) in row_of)
    height = {}
    with open(argv[3], "w") as out:
        for row, x, name, model, orient in cells:
            w, h = sizes[model]
            height[row] = max(height.get(row, 0), h)
            llx, lly = x / dbu, rows[row - 1][0] / dbu
            out.write("%s %s v0 %s %s %s %s %d %d\n" % (name, model, fmt(llx), fmt(lly), fmt(llx + w), fmt(lly + h),
                                                       ORIENTS.get(orient, 0), row))
    for i, (y, x, length) in enumerate(rows):
        if i + 1 in height:
            print("row %d %s %s %s %s" % (i + 1, fmt(x / dbu), fmt(y / dbu), fmt((x + length) / dbu),
                                          fmt(y / dbu + height[i + 1])))


if __name__ == "__main__":
    main(sys.argv)
