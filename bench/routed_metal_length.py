# The wire length of a routed DEF's signal nets measured on their metal:
#   klayout -b -r routed_metal_length.py -rd lef=tech.lef[,cells.lef] -rd def=routed.def
# prints "metal_length L": per routing layer, the merged area of the wire
# paths (vias left out) over the layer's LEF width, summed, in microns.
# Unlike a sum of path lengths it counts overlapping pieces once, so
# routers that write a wire as one path and as overlapping rectangles
# compare alike (bench/def_metal.py reads the paths).  A second line,
# "metal_with_vias L", merges the vias' pads on the routing layers in too
# (from the DEF's VIAS with RECTs, else the LEF's VIA): a router whose
# wires end at a via's centre has pads reaching beyond them that the first
# figure leaves out, one whose wires run over its pads has none.
import os
import sys

import pya

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from def_metal import lef_rules, read_def, scale  # noqa: E402

widths, _, lef_vias = lef_rules(lef.split(","))
wires, pads = {}, {}
for net in read_def(globals()["def"], widths, lef_vias).values():
    for kind, target in ((net.wires, wires), (net.others, wires), (net.pads, pads)):
        for layer, region in kind.items():
            target.setdefault(layer, pya.Region()).insert(region)
area = lambda layer, r: r.merged().area() / (scale * scale * widths[layer])
print("metal_length %.1f" % sum(area(l, r) for l, r in wires.items()))
print("metal_with_vias %.1f" % sum(area(l, wires.get(l, pya.Region()) + pads.get(l, pya.Region()))
                                    for l in set(wires) | set(pads)))
