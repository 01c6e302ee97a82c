# The signal nets' metal of a routed DEF for the KLayout scripts of bench/
# (routed_metal_length.py, net_length_compare.py): per net and routing
# layer, the wire-wide paths, the other paths (patches, wider wires) and
# the vias' pads as regions.  Regular wiring ends a half width beyond its
# points, as DEF has it; special wiring at its points unless an extension
# is given; a lone point without a via is a square of the width.  Every
# NETS and SPECIALNETS section is read (qrouter writes its pin stubs in a
# second SPECIALNETS); the supply nets are left out.
import re
import pya

scale = 10000  # database units per micron inside these scripts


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
