# Per-net wire length of two routed DEFs of one design, measured alike:
#   klayout -b -r net_length_compare.py -rd lef=tech.lef[,cells.lef] -rd a=ours.def -rd b=peer.def
#           [-rd skip=net_check_a.log,net_check_b.log] [-rd top=N]
# Each net's metal is merged per routing layer, its wires and its vias'
# pads together, and measured as area over the layer's LEF width, so a
# router that writes a wire as one path and one that writes it as
# overlapping rectangles compare alike.  Every NETS and SPECIALNETS section
# is read (a DEF may hold more than one); the supply nets are left out.
# With skip, the nets that either net check (tests/tools/net_check.rb)
# finds open or shorted are left out of the comparison.
# Prints, for each DEF, a line
#   total DEF path P metal M fill F overlap O vias V layers L1:M1,...
# (P: centre-line length of every path as written; M: the merged metal
# length; F: metal outside every wire-wide path and via pad, over the
# width: patches and filled notches; O: wire-wide path length that lies
# over other wire-wide paths of its own net), then the excess of A over B
# summed by cause over the nets compared:
#   cause NAME LENGTH
# (same_span: extra length on nets whose A routing stays inside B's box
# grown by a track pitch, that is doglegs and detours inside the net's own
# box; wider_span: extra length on nets whose A routing reaches out of it,
# that is detours around other nets; metal1: the part of the excess on
# metal1; fill: A's fill; the sums overlap), and the TOP nets (default 40)
# with the largest excess:
#   net NAME a LA b LB excess E m1 A1/B1 vias VA/VB fill F box BOXA/BOXB
import os
import sys

import pya

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from def_metal import box, lef_rules, read_def, scale  # noqa: E402


def measure(net, widths):
    """metal, fill, overlap, metal1 and the routing's box of one net."""
    metal = fill = overlap = m1 = 0.0
    bbox = pya.Box()
    first = min(widths, key=lambda l: list(widths).index(l))
    for layer in set(net.wires) | set(net.others) | set(net.pads):
        wires = net.wires.get(layer, pya.Region())
        others = net.others.get(layer, pya.Region())
        pads = net.pads.get(layer, pya.Region())
        area = scale * scale * widths[layer]
        whole = (wires + others + pads).merged()
        length = whole.area() / area
        metal += length
        if layer == first:
            m1 += length
        fill += (whole - (wires + pads).merged()).area() / area
        raw = sum(p.area() for p in wires.each())
        overlap += (raw - wires.merged().area()) / area
        bbox += whole.bbox()
    return metal, fill, overlap, m1, bbox


def parts_of(log):
    bad = set()
    for line in open(log):
        f = line.split()
        if f and f[0] == "net" and (f[5] != "1" or f[9] != "0"):
            bad.add(f[1])
    return bad


files = globals()["lef"].split(",")
widths, pitches, lef_vias = lef_rules(files)
first = list(widths)[0]
defs = [globals()["a"], globals()["b"]]
routed = [read_def(d, widths, lef_vias) for d in defs]
stats = [{n: measure(net, widths) for n, net in r.items()} for r in routed]
for d, r, s in zip(defs, routed, stats):
    layers = {}
    for n, net in r.items():
        for l in set(net.wires) | set(net.others) | set(net.pads):
            whole = (net.wires.get(l, pya.Region()) + net.others.get(l, pya.Region()) +
                     net.pads.get(l, pya.Region())).merged()
            layers[l] = layers.get(l, 0.0) + whole.area() / (scale * scale * widths[l])
    print("total %s path %.1f metal %.1f fill %.1f overlap %.1f vias %d layers %s" % (
        d, sum(n.path for n in r.values()), sum(v[0] for v in s.values()), sum(v[1] for v in s.values()),
        sum(v[2] for v in s.values()), sum(n.vias for n in r.values()),
        ",".join("%s:%.1f" % (l, layers[l]) for l in widths if l in layers)))
left_out = set()
for log in globals().get("skip", "").split(",") if "skip" in globals() else []:
    left_out |= parts_of(log)
names = sorted((set(stats[0]) & set(stats[1])) - left_out)
grow = round(max(pitches.values()) * scale)
cause = {"compared_a": 0.0, "compared_b": 0.0, "same_span": 0.0, "wider_span": 0.0, "shorter": 0.0,
         "metal1": 0.0, "fill": 0.0}
rows = []
for n in names:
    (ma, fa, oa, a1, ba), (mb, fb, ob, b1, bb) = stats[0][n], stats[1][n]
    e = ma - mb
    cause["compared_a"] += ma
    cause["compared_b"] += mb
    cause["fill"] += fa
    cause["metal1"] += a1 - b1
    if e < 0:
        cause["shorter"] += e
    elif bb.enlarged(grow, grow).contains(ba.p1) and bb.enlarged(grow, grow).contains(ba.p2):
        cause["same_span"] += e
    else:
        cause["wider_span"] += e
    rows.append((e, n, ma, mb, a1, b1, routed[0][n].vias, routed[1][n].vias, fa, ba, bb))
print("compared %d nets (%d left out)" % (len(names), len((set(stats[0]) | set(stats[1])) - set(names))))
for k, v in cause.items():
    print("cause %s %.1f" % (k, v))
fmt = lambda b: "%.2f,%.2f,%.2f,%.2f" % (b.left / scale, b.bottom / scale, b.right / scale, b.top / scale)
for e, n, ma, mb, a1, b1, va, vb, fa, ba, bb in sorted(rows, reverse=True)[:int(globals().get("top", 40))]:
    print("net %s a %.1f b %.1f excess %.1f m1 %.1f/%.1f vias %d/%d fill %.1f box %s/%s" % (
        n, ma, mb, e, a1, b1, va, vb, fa, fmt(ba), fmt(bb)))
