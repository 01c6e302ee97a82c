#!/usr/bin/env python3
"""Writes the regular wiring of a DEF as SRF routing.

The SRF file holds a NET line for every net it routes, a SEG line for every
wire segment (the layer is the number in the layer's name, metalN) and a
VIA12/VIA23 line for every via of the two given names; coordinates are in
thousandths of a micron, widths the layers' (--width).  A net whose wiring
SRF cannot say (another via, a layer above the third, a point with an
extension, a rectangle or a width) is left out of it.  With --extend each
segment grows by half its width at both ends, the metal of the DEF wire.  With --def, a DEF
beside it holds the same wiring: the source without special nets and with
the routing of the nets left out removed.  With --bare, a DEF without special
nets or any routing, for reading before the SRF.  With --wiring-only, the
--def file keeps no components and no net connections: the wiring alone.

Usage: def_to_srf.py ROUTED.def OUTPUT.srf [--def SAME.def] [--bare BARE.def]
                     [--vias VIA12,VIA23] [--width W] [--extend] [--wiring-only]
Prints "segments S vias V nets N left_out L" on standard output.
"""
import argparse
import re

TOKEN = re.compile(r"\(\s*([^()]*?)\s*\)|(\S+)")


def srf_of(net_lines, vias, units, width, extend):
    """The SRF lines of one net's routing lines, or None if SRF cannot say them."""
    out, segments, count = [], 0, 0
    body = " ".join(net_lines)
    if "+ ROUTED" not in body:
        return [], 0, 0
    pieces = re.split(r"\+ ROUTED|\bNEW\b", body.split("+ ROUTED", 1)[1])
    for piece in pieces:
        tokens = TOKEN.findall(piece.replace(";", " "))
        if not tokens or tokens[0][1][:5] != "metal":
            return None
        layer = int(tokens[0][1][5:])
        x = y = None
        for point, word in tokens[1:]:
            if word:
                if word not in vias:
                    return None
                lower = vias.index(word) + 1
                if layer not in (lower, lower + 1):
                    return None
                out.append("%s %d %d" % (("VIA12", "VIA23")[lower - 1], x * 1000 // units, y * 1000 // units))
                layer = lower + 1 if layer == lower else lower
                count += 1
                continue
            xy = point.split()
            if len(xy) != 2 or layer > 3:
                return None
            nx = x if xy[0] == "*" else int(xy[0])
            ny = y if xy[1] == "*" else int(xy[1])
            if x is not None:
                if (x, y) == (nx, ny) or (x != nx and y != ny):
                    return None
                # A DEF wire reaches half its width past each end, an SRF
                # wire ends flush: the segment grows by that much.
                ext = width // 2 if extend else 0
                a = [x * 1000 // units, y * 1000 // units]
                b = [nx * 1000 // units, ny * 1000 // units]
                k = 0 if y == ny else 1
                lo, hi = (a, b) if a[k] < b[k] else (b, a)
                lo[k] -= ext
                hi[k] += ext
                out.append("SEG %d %d %d %d %d %d 0" % (a[0], a[1], b[0], b[1], layer, width))
                segments += 1
            x, y = nx, ny
    return out, segments, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("routed")
    parser.add_argument("srf")
    parser.add_argument("--def", dest="def_out")
    parser.add_argument("--bare")
    parser.add_argument("--vias", default="via1_4,via2_5")
    parser.add_argument("--width", type=int, default=70)
    parser.add_argument("--wiring-only", action="store_true", help="the --def file without components or connections")
    parser.add_argument("--extend", action="store_true", help="grow each segment by half its width at both ends")
    args = parser.parse_args()
    vias = args.vias.split(",")
    units = 1000
    segments = via_count = nets = left_out = 0
    same, bare = [], []
    section = None
    net = []

    def end_net():
        nonlocal segments, via_count, nets, left_out
        if not net:
            return
        head = [l for l in net if "+ ROUTED" not in l and not l.lstrip().startswith("NEW")]
        result = srf_of(net, vias, units, args.width, args.extend)
        if result is None:
            left_out += 1
            same.extend(head)
        else:
            lines, s, v = result
            if lines:
                nets += 1
                srf.write("NET 0 0 0 0 %s\n" % net[0].split()[1])
                srf.writelines(l + "\n" for l in lines)
            segments += s
            via_count += v
            if args.wiring_only:
                same.append("    - %s\n" % net[0].split()[1])
                same.extend(l for l in net[1:] if "+ ROUTED" in l or l.lstrip().startswith("NEW"))
            else:
                same.extend(net)
        if not head[-1].rstrip().endswith(";"):
            head = head + ["      ;\n"]
        bare.extend(head)
        if result is None and not same[-1].rstrip().endswith(";"):
            same.append("      ;\n")
        net.clear()

    with open(args.routed) as src, open(args.srf, "w") as srf:
        for line in src:
            words = line.split()
            if words[:1] == ["UNITS"]:
                units = int(words[3])
            if words[:1] == ["SPECIALNETS"]:
                section = "special"
            elif words[:2] == ["END", "SPECIALNETS"]:
                section = None
                continue
            elif words[:1] == ["NETS"]:
                section = "nets"
            elif words[:2] == ["END", "NETS"]:
                end_net()
                section = None
            elif section == "nets" and words[:1] == ["-"]:
                end_net()
                net.append(line)
                continue
            elif section == "nets" and net:
                net.append(line)
                continue
            if words[:1] == ["COMPONENTS"]:
                section = "components"
            elif words[:2] == ["END", "COMPONENTS"]:
                section = None
                if args.wiring_only:
                    bare.append(line)
                    continue
            if section == "components" and args.wiring_only:
                bare.append(line)
                continue
            if section not in ("special",):
                same.append(line)
                bare.append(line)
    for path, lines in ((args.def_out, same), (args.bare, bare)):
        if path:
            with open(path, "w") as out:
                out.writelines(lines)
    print("segments %d vias %d nets %d left_out %d" % (segments, via_count, nets, left_out))


if __name__ == "__main__":
    main()
