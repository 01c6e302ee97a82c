#!/usr/bin/env python3
"""The regular wiring of a routed DEF as the translator's routing commands.

    def_wire_rects.py --lef tech.lef[,cells.lef] --def routed.def > rects.tcl

Every segment of the NETS section's routing becomes one rectangle,
"icrouting addrect NET LAYER {x1 y1 x2 y2}" (microns): the layer's width
(or the width the wire gives after its layer) across, and each end point
extended by its own extension, else by half the width.  Every via becomes
"icrouting addvia NET VIA {x y}"; a wire that goes on after a via goes on
on the via's other routing layer.  Special nets are left out.
"""
import argparse
import re


def lef_layers(lefs):
    """The routing layers' widths and each via's routing layers."""
    widths, vias, layer, routing, via = {}, {}, None, False, None
    for lef in lefs:
        for line in open(lef):
            words = line.split()
            if not words:
                continue
            if words[0] == "LAYER" and len(words) >= 2 and via:
                vias[via].append(words[1])
            elif words[0] == "LAYER" and len(words) >= 2:
                layer, routing = words[1], False
            elif words[0] == "VIA" and len(words) >= 2:
                via = words[1]
                vias[via] = []
            elif words[0] == "TYPE" and layer:
                routing = words[1] == "ROUTING"
            elif words[0] == "WIDTH" and len(words) == 3 and words[2] == ";" and layer and routing and layer not in widths:
                widths[layer] = float(words[1])
            elif words[0] == "END" and len(words) >= 2 and words[1] in (layer, via):
                layer = via = None
    return widths, {v: [l for l in ls if l in widths] for v, ls in vias.items()}


def tokens(text):
    return re.findall(r"\(|\)|;|[^\s();]+", text)


def number(word):
    try:
        return float(word)
    except ValueError:
        return None


def tcl_word(name):
    return "{" + name + "}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lef", required=True)
    ap.add_argument("--def", dest="def_file", required=True)
    args = ap.parse_args()
    widths, vias = lef_layers(args.lef.split(","))
    text = open(args.def_file).read()
    units = float(re.search(r"UNITS\s+DISTANCE\s+MICRONS\s+(\d+)", text).group(1))
    nets = text[text.index("\nNETS") : text.index("END NETS")]
    out = []

    def um(v):
        return "%.6g" % (v / units)

    def segments(net, layer, width, points):
        h = width / 2
        for (ax, ay, ae), (bx, by, be) in zip(points, points[1:]):
            if ay == by and ax != bx:
                (lx, le), (rx, re_) = sorted([(ax, ae), (bx, be)])
                box = (lx - le, ay - h, rx + re_, ay + h)
            elif ax == bx and ay != by:
                (ly, le), (ry, re_) = sorted([(ay, ae), (by, be)])
                box = (ax - h, ly - le, ax + h, ry + re_)
            else:
                continue
            out.append("icrouting addrect %s %s {%s}" % (tcl_word(net), layer, " ".join(um(v) for v in box)))

    for statement in nets.split(";")[1:]:
        t = tokens(statement)
        if "-" not in t:
            continue
        net = t[t.index("-") + 1]
        i = 0
        while i < len(t):
            if t[i] == "+" and i + 1 < len(t) and t[i + 1] in ("ROUTED", "FIXED", "COVER"):
                i += 2
            elif t[i] == "NEW":
                i += 1
            else:
                i += 1
                continue
            layer = t[i]
            i += 1
            width = widths.get(layer, 0) * units
            if i < len(t) and number(t[i]) is not None:
                width = number(t[i])
                i += 1
            points = []  # (x, y, extension)
            while i < len(t) and t[i] not in ("NEW", "+"):
                if t[i] == "(":
                    close = t.index(")", i)
                    values = t[i + 1 : close]
                    x = points[-1][0] if values[0] == "*" else float(values[0])
                    y = points[-1][1] if values[1] == "*" else float(values[1])
                    ext = float(values[2]) if len(values) > 2 else width / 2
                    points.append((x, y, ext))
                    i = close + 1
                elif t[i] in ("TAPER", "MASK", "RECT", "VIRTUAL", "STYLE", "TAPERRULE"):
                    i += 2 if t[i] in ("MASK", "STYLE", "TAPERRULE") else 1
                else:
                    # A via: the wire goes on from its point on the via's other layer.
                    if points:
                        x, y = points[-1][0], points[-1][1]
                        out.append("icrouting addvia %s %s {%s %s}" % (tcl_word(net), t[i], um(x), um(y)))
                        segments(net, layer, width, points)
                        other = [l for l in vias.get(t[i], []) if l != layer]
                        if other:
                            layer = other[0]
                            width = widths[layer] * units
                        points = [(x, y, width / 2)]
                    i += 1
            segments(net, layer, width, points)
    print("\n".join(out))


if __name__ == "__main__":
    main()
