# The wire length of a routed DEF's signal nets measured on their metal:
#   klayout -b -r routed_metal_length.py -rd lef=tech.lef[,cells.lef] -rd def=routed.def
# prints "metal_length L": per routing layer, the merged area of the wire
# paths (vias left out) over the layer's LEF width, summed, in microns.
# Unlike a sum of path lengths it counts overlapping pieces once, so
# routers that write a wire as one path and as overlapping rectangles
# compare alike.  Regular wiring ends a half width beyond its points, as
# DEF has it; special wiring at its points unless an extension is given.
# A second line, "metal_with_vias L", merges the vias' pads on the routing
# layers in too (from the DEF's VIAS with RECTs, else the LEF's VIA): a
# router whose wires end at a via's centre has pads reaching beyond them
# that the first figure leaves out, one whose wires run over its pads has
# none.
import re
import pya

widths = {}
for f in lef.split(","):
    text = re.sub(r"#[^\n]*", "", open(f).read())
    for name, body in re.findall(r"^\s*LAYER\s+(\S+)\s*$(.*?)^\s*END\s+\1\b", text, re.M | re.S):
        w = re.search(r"^\s*WIDTH\s+([\d.]+)\s*;", body, re.M)
        if re.search(r"^\s*TYPE\s+ROUTING", body, re.M) and w and name not in widths:
            widths[name] = float(w.group(1))

text = open(globals()["def"]).read()
units = float(re.search(r"UNITS DISTANCE MICRONS (\d+)", text).group(1))
# Each via's rectangles on the routing layers, about its centre.
vias = {}
section = re.search(r"^\s*VIAS\s+\d+\s*;(.*?)^\s*END VIAS", text, re.M | re.S)
rect = r"RECT\s+(\S+)\s+\(\s*(\S+)\s+(\S+)\s*\)\s*\(\s*(\S+)\s+(\S+)\s*\)"
for body in section.group(1).split(";") if section else []:
    h = re.match(r"\s*-\s+(\S+)", body)
    if h:
        vias[h.group(1)] = [(l, [float(v) / units for v in c]) for l, *c in re.findall(rect, body)]
for f in lef.split(","):
    t = re.sub(r"#[^\n]*", "", open(f).read())
    for name, body in re.findall(r"^\s*VIA\s+(\S+)[^\n]*$(.*?)^\s*END\s+\1\b", t, re.M | re.S):
        if name not in vias:
            vias[name] = [(l, [float(v) for v in c]) for l, rs in re.findall(r"LAYER\s+(\S+)\s*;((?:\s*RECT[^;]*;)*)", body)
                          for c in re.findall(r"RECT\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*;", rs)]
pads = {}
regions = {}
point = r"\(\s*(\S+)\s+(\S+)(?:\s+(\S+))?\s*\)"
# Every section counts: a DEF may hold one more than once (qrouter writes
# its pin stubs in a second SPECIALNETS).
for body, special in [(b, s == "SPECIALNETS") for s in ("NETS", "SPECIALNETS")
                      for b in re.findall(r"^\s*%s\s+\d+\s*;(.*?)^\s*END %s" % (s, s), text, re.M | re.S)]:
    for statement in body.split(";"):
        head = re.match(r"\s*-\s+(\S+)", statement)
        if not head or head.group(1) in ("VDD", "VSS") or re.search(r"\+\s*USE\s+(POWER|GROUND)", statement):
            continue
        for path in re.split(r"\+\s*ROUTED|\bNEW\b", statement)[1:]:
            path = path.split("+")[0]
            words = path.split()
            if not words or words[0] not in widths:
                continue
            layer = words[0]
            given = re.match(r"\s*\S+\s+(\d+)\s*\(", path)
            w = float(given.group(1)) / units if given else widths[layer]
            pts = []
            for x, y, ext in re.findall(point, path):
                px = pts[-1][0] if x == "*" else float(x) / units
                py = pts[-1][1] if y == "*" else float(y) / units
                e = float(ext) / units if ext else (0.0 if special else w / 2)
                pts.append((px, py, e))
            region = regions.setdefault(layer, pya.Region())
            via = re.search(r"\)\s*(\S+)\s*$", path.strip())
            if via and via.group(1) in vias and pts:
                for l, (a, b, c, d) in vias[via.group(1)]:
                    if l in widths:
                        box = (pts[-1][0] + a, pts[-1][1] + b, pts[-1][0] + c, pts[-1][1] + d)
                        pads.setdefault(l, pya.Region()).insert(pya.Box(*[round(v * 10000) for v in box]))
            for (x1, y1, e1), (x2, y2, e2) in zip(pts, pts[1:]):
                lo = (min(x1, x2), min(y1, y2))
                hi = (max(x1, x2), max(y1, y2))
                ea, eb = (e1, e2) if (x1, y1) <= (x2, y2) else (e2, e1)
                if x1 == x2:
                    box = (lo[0] - w / 2, lo[1] - ea, hi[0] + w / 2, hi[1] + eb)
                else:
                    box = (lo[0] - ea, lo[1] - w / 2, hi[0] + eb, hi[1] + w / 2)
                region.insert(pya.Box(*[round(v * 10000) for v in box]))
length = sum(r.merged().area() / 1e8 / widths[l] for l, r in regions.items())
print("metal_length %.1f" % length)
both = sum((regions.get(l, pya.Region()) + pads.get(l, pya.Region())).merged().area() / 1e8 / widths[l]
           for l in set(regions) | set(pads))
print("metal_with_vias %.1f" % both)
