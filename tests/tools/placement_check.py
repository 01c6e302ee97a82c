#!/usr/bin/env python3
"""Checks a placed DEF against its LEF library: every core cell lies on a
row (its origin on the row's line and on one of its sites, its width inside
the row; "past the row's end" names a cell on a row's line beyond its last
site, where a lengthened row put it), no two cells of a row overlap, every cell has an orientation its
row allows (the row's own or that mirrored about the y axis), and every
cell that the reference DEF holds FIXED is where it was, in the same
orientation.  Every component's macro must be in the library.

usage: placement_check.py --def placed.def [--ref original.def] lef...

Prints one line per problem kind with its count and the first offenders,
then "cells N rows M problems P"; the exit status is 1 when P > 0."""
import argparse
import re
import sys
from collections import defaultdict

MIRROR_Y = {"N": "FN", "FN": "N", "S": "FS", "FS": "S"}


def read_lef(paths):
    macros = {}
    for path in paths:
        macro = None
        for line in open(path):
            w = line.split()
            if not w:
                continue
            if w[0] == "MACRO":
                macro = w[1]
                macros[macro] = {"class": "", "size": (0.0, 0.0)}
            elif macro and w[0] == "CLASS":
                macros[macro]["class"] = w[1]
            elif macro and w[0] == "SIZE":
                macros[macro]["size"] = (float(w[1]), float(w[3]))
            elif macro and w[0] == "END" and len(w) > 1 and w[1] == macro:
                macro = None
    return macros


COMPONENT = re.compile(r"^\s*-\s+(\S+)\s+(\S+).*?\+\s*(PLACED|FIXED|COVER)\s*\(\s*(-?\d+)\s+(-?\d+)\s*\)\s*(\S+)")
ROW = re.compile(r"^\s*ROW\s+(\S+)\s+(\S+)\s+(-?\d+)\s+(-?\d+)\s+(\S+)\s+DO\s+(\d+)\s+BY\s+(\d+)\s+STEP\s+(\d+)\s+(\d+)")


def read_def(path):
    units, rows, comps = 1000, [], {}
    in_comps = False
    pending = ""
    for line in open(path):
        if line.strip().startswith("UNITS DISTANCE MICRONS"):
            units = int(line.split()[3])
        m = ROW.match(line)
        if m:
            name, site, x, y, orient, nx, ny, sx, sy = m.groups()
            rows.append({"name": name, "x": int(x), "y": int(y), "orient": orient, "n": int(nx), "step": int(sx)})
        if line.startswith("COMPONENTS"):
            in_comps = True
            continue
        if line.startswith("END COMPONENTS"):
            in_comps = False
        if not in_comps:
            continue
        pending += " " + line.strip()
        if not pending.rstrip().endswith(";"):
            continue
        m = COMPONENT.match(pending)
        pending = ""
        if m:
            name, model, status, x, y, orient = m.groups()
            comps[name] = {"model": model, "status": status, "x": int(x), "y": int(y), "orient": orient}
    return units, rows, comps


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--def", dest="placed", required=True)
    ap.add_argument("--ref")
    ap.add_argument("lefs", nargs="+")
    args = ap.parse_args()
    macros = read_lef(args.lefs)
    units, rows, comps = read_def(args.placed)
    problems = defaultdict(list)
    by_row = defaultdict(list)
    cells = 0
    for name, c in comps.items():
        m = macros.get(c["model"])
        if not m:
            problems["not in the library"].append(name)
            continue
        if m["class"] not in ("CORE", ""):
            continue
        cells += 1
        width = round(m["size"][0] * units)
        row = next((r for r in rows if r["y"] == c["y"] and r["x"] <= c["x"] < r["x"] + r["n"] * r["step"]), None)
        line = [r for r in rows if r["y"] == c["y"]]
        if not row and line:
            # On a row's line beyond its last site: the row was lengthened.
            row = max(line, key=lambda r: r["x"])
        if not row:
            problems["on no row"].append(name)
            continue
        if (c["x"] - row["x"]) % row["step"]:
            problems["off the row's sites"].append(name)
        if c["x"] + width > row["x"] + row["n"] * row["step"]:
            problems["past the row's end"].append(name)
        if c["orient"] not in (row["orient"], MIRROR_Y.get(row["orient"])):
            problems["orientation the row does not allow"].append(f"{name} {c['orient']} in {row['orient']}")
        by_row[row["name"]].append((c["x"], c["x"] + width, name))
    for cells_of_row in by_row.values():
        cells_of_row.sort()
        for (x1, e1, n1), (x2, e2, n2) in zip(cells_of_row, cells_of_row[1:]):
            if x2 < e1:
                problems["overlapping"].append(f"{n1} {n2}")
    if args.ref:
        ref_units, _, ref = read_def(args.ref)
        for name, c in ref.items():
            if c["status"] != "FIXED":
                continue
            now = comps.get(name)
            scale = units / ref_units
            if not now or (round(c["x"] * scale), round(c["y"] * scale), c["orient"]) != (now["x"], now["y"], now["orient"]):
                problems["fixed cell moved"].append(name)
    total = 0
    for kind, names in sorted(problems.items()):
        total += len(names)
        print(f"{kind}: {len(names)} ({', '.join(names[:5])})")
    print(f"cells {cells} rows {len(rows)} problems {total}")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
