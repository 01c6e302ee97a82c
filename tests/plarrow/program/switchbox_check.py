#!/usr/bin/env python3
"""Checks the switchbox cells in the detail router's input files
(groute/output: zorvex.lib, zorvex.ckt, zorvex.con, <design>.par and the
placement <design>.pl2).

Every side pin of a switchbox "SBOX:R<n>" must find its partner: a pin of
the same net on the same layer in the switchbox across that side, at the
same crossing coordinate.  Side pins of one side and layer keep the
layer's spacing between them and from the side's ends, and a crossing of
a box's bottom or top keeps it from the port another net's feed over the
cells has on that side.

A side crossed by more nets than its span has room for is counted as full
and not judged for spacing; crossings of different nets lying on one
another (their ports overlap or touch) are counted on every side.

The pieces "<net>:<n>" of a net, joined by their partner pins and by the
cells whose pins of the net hold their route ends, make one whole: a net
cut into several parts is split.

Prints "boxes B side_pins S partners P unpaired U full_sides F crowded C
lone L necks N split T overlaps O", then "pad_strips S off_pad D" (the
boxes one wire deep and their crossings that miss their nets' pads), then
"walled W facing F" (pins on a layer their box's frame leaves no room
for, and two nets' crossings facing each other across a box too shallow
for both), and one line per fault; exit status 1 when a fault
was found.
"""
import re
import sys
from collections import defaultdict


def read_rules(path):
    width, spacing = {}, {}
    for line in open(path):
        w = line.split()
        if len(w) == 3 and w[0] == "WIDTH":
            width[w[1]] = float(w[2])
        if len(w) == 4 and w[0] == "SPACING" and w[1] == w[2] and w[1] not in spacing:
            spacing[w[1]] = float(w[3])
    return width, spacing


def read_models(path, keep=lambda name: name.startswith("SBOX:R")):
    """The models kept (SBOX ones by default): boundary box and pins (name -> (box, layer))."""
    models, model, pin = {}, None, None
    number = r"(-?[\d.]+)"
    box = re.compile(r"BOUNDARY \(%s %s\) \(%s %s\)(?: LAYER (\S+))?" % ((number,) * 4))
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "MODEL":
            model = {"pins": {}} if keep(w[1]) else None
            if model is not None:
                models[w[1]] = model
        elif model is None:
            continue
        elif w[0] == "PIN":
            pin = w[1]
        elif w[0] == "BOUNDARY":
            m = box.search(line)
            b = tuple(float(m.group(i)) for i in range(1, 5))
            if m.group(5):
                model["pins"][pin] = (b, m.group(5))
            else:
                model["box"] = b
    return models


def read_circuit(path):
    insts, inst = {}, None
    for line in open(path):
        w = line.split()
        if w and w[0] == "INSTANCE":
            inst = w[1] if re.fullmatch(r"S\d+", w[1]) else None
            if inst:
                insts[inst] = (w[2], {})
        elif inst:
            for net, pin in re.findall(r"\((\S+) (\S+)\)", line):
                insts[inst][1][pin] = net
    return insts


def read_cells(ckt_path, pl2_path):
    """The placed cells (no switchbox): name -> (box, nets of their pins)."""
    nets, inst = defaultdict(set), None
    for line in open(ckt_path):
        w = line.split()
        if w and w[0] == "INSTANCE":
            inst = None if re.fullmatch(r"S\d+", w[1]) else w[1]
        elif inst:
            nets[inst].update(net for net, _ in re.findall(r"\((\S+) (\S+)\)", line))
    cells = {}
    for line in open(pl2_path):
        w = line.split()
        if len(w) >= 7 and w[0] in nets:
            cells[w[0]] = (tuple(float(v) for v in w[3:7]), nets[w[0]])
    return cells


def read_feed_columns(lib_path, ckt_path, pl2_path):
    """The over-the-cell feed columns a net runs through: (layer, x, net, y1, y2)
    for each cell feed pin bound to a net, at the placed cell's bottom and top."""
    models = read_models(lib_path, lambda name: True)
    bound, inst = defaultdict(list), None
    for line in open(ckt_path):
        w = line.split()
        if w and w[0] == "INSTANCE":
            inst = (w[1], w[2])
        elif inst:
            for net, name in re.findall(r"\((\S+) (IC_OTC\.\S+)\)", line):
                bound[inst[0]].append((inst[1], name, net))
    feeds = []
    for line in open(pl2_path):
        w = line.split()
        if len(w) < 8 or w[0] not in bound:
            continue
        x1, y1, x2, y2 = (float(v) for v in w[3:7])
        # Orientations 2 and 3 mirror the cell left to right.
        mirrored = w[7] in ("2", "3")
        for model_name, name, net in bound[w[0]]:
            if name in models.get(model_name, {}).get("pins", {}):
                b, layer = models[model_name]["pins"][name]
                px = (b[0] + b[2]) / 2
                feeds.append((layer, (x1 + x2) / 2 + (-px if mirrored else px), net, y1, y2))
    return feeds


def read_fixed(path):
    fixed = {}
    for m in re.finditer(r"FIXED (S\d+)\s+\((-?[\d.]+) (-?[\d.]+)\) CELL_ORIGIN L B", open(path).read()):
        fixed[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return fixed


def main(folder, design):
    width, spacing = read_rules("%s/%s.par" % (folder, design))
    models = read_models(folder + "/zorvex.lib")
    insts = read_circuit(folder + "/zorvex.ckt")
    fixed = read_fixed(folder + "/zorvex.con")
    # The library prints three decimals, finer than a micron's thousandth
    # the files cannot show: two printed coordinates of one point differ
    # by at most one printed step.
    eps = 1.1e-3
    # side pins: (side, layer, net base, boxes) -> list of (coordinate, side position, instance)
    pins = []
    ends = []  # route-end pins "P<k>": (instance, layer, net base, x, y)
    faults = []
    boxes = {}
    for inst, (model_name, binds) in insts.items():
        model = models.get(model_name)
        if model is None or inst not in fixed:
            faults.append("switchbox %s without model or placement" % inst)
            continue
        bx1, by1, bx2, by2 = model["box"]
        dx, dy = fixed[inst][0] - bx1, fixed[inst][1] - by1
        boxes[inst] = (bx1 + dx, by1 + dy, bx2 + dx, by2 + dy)
        for name, (b, layer) in model["pins"].items():
            side = name.split(":")[0]
            if side not in ("left", "right", "bottom", "top"):
                if re.fullmatch(r"P\d+", name) and name in binds:
                    ends.append((inst, layer, binds[name].rsplit(":", 1)[0],
                                 (b[0] + b[2]) / 2 + dx, (b[1] + b[3]) / 2 + dy, binds[name]))
                continue
            net = binds.get(name)
            if net is None:
                faults.append("%s pin %s bound to no net" % (inst, name))
                continue
            cx, cy = (b[0] + b[2]) / 2 + dx, (b[1] + b[3]) / 2 + dy
            pins.append((inst, name, side, layer, net.rsplit(":", 1)[0], cx, cy))
    by_side = defaultdict(list)
    by_side_layer = defaultdict(list)
    for p in pins:
        by_side[(p[0], p[2], p[3])].append(p)
        by_side_layer[(p[2], p[3])].append(p)
    partners = 0
    partner = {}
    joined = []  # pairs of pieces a crossing joins
    opposite = {"right": "left", "left": "right", "top": "bottom", "bottom": "top"}
    index = defaultdict(list)
    for p in pins:
        index[(p[2], p[3], p[4])].append(p)
    for inst, name, side, layer, net, cx, cy in pins:
        x1, y1, x2, y2 = boxes[inst]
        along = side in ("left", "right")
        coord = cy if along else cx
        edge = {"left": x1, "right": x2, "bottom": y1, "top": y2}[side]
        found = False
        key = (inst, name)
        for q in index[(opposite[side], layer, net)]:
            qx1, qy1, qx2, qy2 = boxes[q[0]]
            qedge = {"left": qx1, "right": qx2, "bottom": qy1, "top": qy2}[q[2]]
            qcoord = q[6] if along else q[5]
            if abs(qedge - edge) < eps and abs(qcoord - coord) < eps:
                found = True
                partner[key] = (q[0], q[2], layer)
                joined.append((insts[inst][1][name], insts[q[0]][1][q[1]]))
                break
        if found:
            partners += 1
        else:
            faults.append("unpaired %s %s net %s layer %s at %.5f" % (inst, name, net, layer, coord))
    unpaired = len(faults)
    pins_of = defaultdict(list)
    for inst, (model_name, binds) in insts.items():
        for name, net in binds.items():
            pins_of[net].append((inst, name))
    lone = sorted(net for net, on in pins_of.items() if len(on) == 1)
    for net in lone:
        faults.append("piece %s has one pin only: %s %s" % ((net,) + pins_of[net][0]))
    # A side crossed by more nets than it has room for cannot keep them
    # apart; its crowding is the global route's, not the cut's, and so is
    # that of the crossings it shares with the sides across it.
    def room(inst, side, layer):
        x1, y1, x2, y2 = boxes[inst]
        lo, hi = (y1, y2) if side in ("left", "right") else (x1, x2)
        w, s = width.get(layer, 0), spacing.get(layer, 0)
        m = s + w / 2
        return int((hi - lo - 2 * m) / (w + s) + eps) + 1 if hi - lo >= 2 * m else 0
    full = {k for k, group in by_side.items() if len({p[4] for p in group}) > room(*k)}
    def excused(p):
        return (p[0], p[2], p[3]) in full or partner.get((p[0], p[1])) in full
    crowded = overlaps = 0
    for (inst, side, layer), group in by_side.items():
        along = side in ("left", "right")
        crossings = sorted(group, key=lambda p: p[6] if along else p[5])
        for i, a in enumerate(crossings):
            for b in crossings[i + 1:]:
                ca, cb = (a[6], b[6]) if along else (a[5], b[5])
                if cb - ca > width.get(layer, 0) + eps:
                    break
                if a[4] != b[4]:
                    overlaps += 1
                    faults.append("%s %s %s crossings %.5f (%s) and %.5f (%s) on one another"
                                  % (inst, side, layer, ca, a[4], cb, b[4]))
        if (inst, side, layer) in full:
            continue
        x1, y1, x2, y2 = boxes[inst]
        lo, hi = (y1, y2) if along else (x1, x2)
        w, s = width.get(layer, 0), spacing.get(layer, 0)
        m = s + w / 2
        for p in crossings:
            c = p[6] if along else p[5]
            if (c < lo + m - eps or c > hi - m + eps) and not excused(p):
                crowded += 1
                faults.append("%s %s %s crossing %.5f within the margin of %.5f..%.5f" % (inst, side, layer, c, lo, hi))
        for a, b in zip(crossings, crossings[1:]):
            ca, cb = (a[6], b[6]) if along else (a[5], b[5])
            if a[4] != b[4] and cb - ca < w + s - eps and not (excused(a) or excused(b)):
                crowded += 1
                faults.append("%s %s %s crossings %.5f (%s) and %.5f (%s) closer than %.5f"
                              % (inst, side, layer, ca, a[4], cb, b[4], w + s))
    # A crossing of a box's bottom or top keeps the layer's spacing from the
    # port of another net's feed over the cells ending on that side.
    for layer, fx, fnet, fy1, fy2 in read_feed_columns(folder + "/zorvex.lib", folder + "/zorvex.ckt",
                                                        "%s/%s.pl2" % (folder, design)):
        w, s = width.get(layer, 0), spacing.get(layer, 0)
        for side in ("bottom", "top"):
            for p in by_side_layer[(side, layer)]:
                edge = boxes[p[0]][1 if side == "bottom" else 3]
                if (abs(edge - fy1) < eps or abs(edge - fy2) < eps) and p[4] != fnet.rsplit(":", 1)[0] \
                        and abs(p[5] - fx) < w + s - eps and not excused(p):
                    crowded += 1
                    faults.append("%s %s %s crossing %.5f (%s) closer than %.5f to the feed of %s at %.5f"
                                  % (p[0], side, layer, p[5], p[4], w + s, fnet, fx))
    # A crossing of a box's bottom or top on the layer of a route end of its
    # net there lies on the end's own track or at least a wire's width off
    # it: a smaller offset leaves the wire between them a neck thinner than
    # the layer's width.  (At a row's ends, left and right, the end cells'
    # shapes may leave a crossing no other room; those are not judged.)
    necks = 0
    for inst, layer, net, x, y, _ in ends:
        for q in index[("bottom", layer, net)] + index[("top", layer, net)]:
            if q[0] == inst and eps < abs(q[5] - x) < width.get(layer, 0) - eps:
                necks += 1
                faults.append("%s %s crossing %s of %s %.5f off its route end" % (inst, layer, q[1], net, abs(q[5] - x)))
    # A pad ring strip is a box no deeper than the wire of a crossing of
    # its long side: the router has no room there, so each crossing meets
    # its net's pad, on the pad's layer and at most a wire's width off it
    # (a pad flush with the box beside keeps the crossing its margin off).
    strips = set()
    for inst, name, side, layer, net, cx, cy in pins:
        x1, y1, x2, y2 = boxes[inst]
        depth = x2 - x1 if side in ("left", "right") else y2 - y1
        if depth < width.get(layer, 0) + eps:
            strips.add(inst)
    off_pad = 0
    for inst, name, side, layer, net, cx, cy in pins:
        if inst not in strips:
            continue
        along = side in ("left", "right")
        if not any(e[0] == inst and e[1] == layer and e[2] == net
                   and abs((e[4] if along else e[3]) - (cy if along else cx)) < width.get(layer, 0) + eps for e in ends):
            off_pad += 1
            faults.append("%s %s crossing of %s on %s at %.5f misses its pad" % (inst, side, net, layer, cy if along else cx))
    # The detail router keeps a wire's width inside every side of a box free
    # on each layer: a box that leaves no wire's width of the layer inside
    # that frame walls in every pin on the layer.  Where the frame leaves
    # less than a wire with its spacing on either hand between a box's two
    # sides along the layer, two nets' crossings of the two sides at one
    # column wall each other in.
    walled = facing = 0
    def frame_room(inst, layer):
        x1, y1, x2, y2 = boxes[inst]
        return min(x2 - x1, y2 - y1) - 2 * width.get(layer, 0)
    for inst, name, side, layer, net, cx, cy in pins:
        if inst not in strips and frame_room(inst, layer) < width.get(layer, 0) - eps:
            walled += 1
            faults.append("%s %s %s of %s walled in by the frame" % (inst, name, layer, net))
    for inst, layer, net, x, y, _ in ends:
        if inst not in strips and frame_room(inst, layer) < width.get(layer, 0) - eps:
            walled += 1
            faults.append("%s route end on %s of %s walled in by the frame" % (inst, layer, net))
    for (inst, side, layer), group in by_side.items():
        if side not in ("left", "bottom") or inst in strips:
            continue
        x1, y1, x2, y2 = boxes[inst]
        along = side == "left"
        w, s = width.get(layer, 0), spacing.get(layer, 0)
        if (x2 - x1 if along else y2 - y1) >= 3 * w + 2 * s - eps:
            continue
        for a in group:
            for b in by_side.get((inst, "right" if along else "top", layer), []):
                ca, cb = (a[6], b[6]) if along else (a[5], b[5])
                if a[4] != b[4] and abs(ca - cb) < w + s - eps and not (excused(a) or excused(b)):
                    facing += 1
                    faults.append("%s %s %s crossings %.5f (%s) and %.5f (%s) face each other"
                                  % (inst, side, layer, ca, a[4], cb, b[4]))
    # The parts of each net's cut.
    up = {}
    def find(a):
        up.setdefault(a, a)
        while up[a] != a:
            up[a] = up[up[a]]
            a = up[a]
        return a
    for a, b in joined:
        up[find(a)] = find(b)
    cells = read_cells(folder + "/zorvex.ckt", "%s/%s.pl2" % (folder, design))
    rows = defaultdict(list)  # cells by the whole microns their heights cover
    for cell, ((x1, y1, x2, y2), nets) in cells.items():
        for at in range(int(y1), int(y2) + 1):
            rows[at].append((x1, y1, x2, y2, nets, cell))
    for inst, layer, net, x, y, piece in ends:
        for at in {int(y - eps), int(y + eps)}:
            for x1, y1, x2, y2, nets, cell in rows[at]:
                if net in nets and x1 - eps <= x <= x2 + eps and y1 - eps <= y <= y2 + eps:
                    up[find(piece)] = find((cell, net))
    parts = defaultdict(set)
    for net in pins_of:
        parts[net.rsplit(":", 1)[0]].add(find(net))
    split = sorted(net for net, roots in parts.items() if len(roots) > 1)
    for net in split:
        faults.append("net %s cut in %d parts" % (net, len(parts[net])))
    print("boxes %d side_pins %d partners %d unpaired %d full_sides %d crowded %d lone %d necks %d split %d overlaps %d"
          % (len(boxes), len(pins), partners, unpaired, len(full), crowded, len(lone), necks, len(split), overlaps))
    print("pad_strips %d off_pad %d" % (len(strips), off_pad))
    print("walled %d facing %d" % (walled, facing))
    for f in faults[:int(sys.argv[3]) if len(sys.argv) > 3 else 40]:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
