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
import re
import pya

scale = 10000  # database units per micron inside this script


def lef_rules(files):
    widths, pitches, vias = {}, {}, {}
    for f in files:
        text = re.sub(r"#[^\n]*", "", open(f).read())
        for name, body in re.findall(r"^\s*LAYER\s+(\S+)\s*$(.*?)^\s*END\s+\1\b", text, re.M | re.S):
            w = re.search(r"^\s*WIDTH\s+([\d.]+)\s*;", body, re.M)
            p = re.search(r"^\s*PITCH\s+([\d.]+)", body, re.M)
            if re.search(r"^\s*TYPE\s+ROUTING", body, re.M) and w and name not in widths:
                widths[name] = float(w.group(1))
                pitches[name] = float(p.group(1)) if p else 2 * float(w.group(1))
        for name, body in re.findall(r"^\s*VIA\s+(\S+)[^\n]*$(.*?)^\s*END\s+\1\b", text, re.M | re.S):
            vias.setdefault(name, [(l, [float(v) for v in c])
                                   for l, rs in re.findall(r"LAYER\s+(\S+)\s*;((?:\s*RECT[^;]*;)*)", body)
                                   for c in re.findall(r"RECT\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*;", rs)])
    return widths, pitches, vias


def box(x1, y1, x2, y2):
    return pya.Box(round(x1 * scale), round(y1 * scale), round(x2 * scale), round(y2 * scale))


class Net:
    def __init__(self):
        self.wires, self.others, self.pads = {}, {}, {}  # layer -> Region
        self.path = 0.0
        self.vias = 0


def read_def(name, widths, lef_vias):
    text = open(name).read()
    units = float(re.search(r"UNITS DISTANCE MICRONS (\d+)", text).group(1))
    vias = dict(lef_vias)
    rect = r"RECT\s+(\S+)\s+\(\s*(\S+)\s+(\S+)\s*\)\s*\(\s*(\S+)\s+(\S+)\s*\)"
    for section in re.findall(r"^\s*VIAS\s+\d+\s*;(.*?)^\s*END VIAS", text, re.M | re.S):
        for body in section.split(";"):
            h = re.match(r"\s*-\s+(\S+)", body)
            if h:
                vias[h.group(1)] = [(l, [float(v) / units for v in c]) for l, *c in re.findall(rect, body)]
    nets = {}
    point = r"\(\s*(\S+)\s+(\S+)(?:\s+(\S+))?\s*\)"
    for kind in ("NETS", "SPECIALNETS"):
        special = kind == "SPECIALNETS"
        for body in re.findall(r"^\s*%s\s+\d+\s*;(.*?)^\s*END %s" % (kind, kind), text, re.M | re.S):
            for statement in body.split(";"):
                head = re.match(r"\s*-\s+(\S+)", statement)
                if not head or head.group(1) in ("VDD", "VSS") or re.search(r"\+\s*USE\s+(POWER|GROUND)", statement):
                    continue
                paths = re.split(r"\+\s*ROUTED|\bNEW\b", statement)[1:]
                if not paths:
                    continue
                net = nets.setdefault(head.group(1), Net())
                for path in paths:
                    path = path.split("+")[0]
                    words = path.split()
                    if not words or words[0] not in widths:
                        continue
                    layer = words[0]
                    given = re.match(r"\s*\S+\s+(\d+)\s*\(", path)
                    w = float(given.group(1)) / units if given else widths[layer]
                    wire = abs(w - widths[layer]) < 1e-6
                    pts = []
                    for x, y, ext in re.findall(point, path):
                        px = pts[-1][0] if x == "*" else float(x) / units
                        py = pts[-1][1] if y == "*" else float(y) / units
                        e = float(ext) / units if ext else (0.0 if special else w / 2)
                        pts.append((px, py, e))
                    via = re.search(r"\)\s*(\S+)\s*$", path.strip())
                    if via and via.group(1) in vias and pts:
                        net.vias += 1
                        for l, (a, b, c, d) in vias[via.group(1)]:
                            if l in widths:
                                net.pads.setdefault(l, pya.Region()).insert(
                                    box(pts[-1][0] + a, pts[-1][1] + b, pts[-1][0] + c, pts[-1][1] + d))
                    target = (net.wires if wire else net.others).setdefault(layer, pya.Region())
                    if len(pts) == 1 and not via:
                        x, y, e = pts[0]  # a lone point: a square of the width
                        target.insert(box(x - w / 2, y - w / 2, x + w / 2, y + w / 2))
                    for (x1, y1, e1), (x2, y2, e2) in zip(pts, pts[1:]):
                        lo, hi = (min(x1, x2), min(y1, y2)), (max(x1, x2), max(y1, y2))
                        ea, eb = (e1, e2) if (x1, y1) <= (x2, y2) else (e2, e1)
                        net.path += abs(x2 - x1) + abs(y2 - y1)
                        if x1 == x2:
                            target.insert(box(lo[0] - w / 2, lo[1] - ea, hi[0] + w / 2, hi[1] + eb))
                        else:
                            target.insert(box(lo[0] - ea, lo[1] - w / 2, hi[0] + eb, hi[1] + w / 2))
    return nets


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
