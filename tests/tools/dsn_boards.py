#!/usr/bin/env python3
# Writes one board three ways: as the external router's DSN file, in the
# form KiCad's pcbnew exports (parser block, resolution um 10, layers, a
# boundary, padstacks, images, placement, a network with a class), and as
# LEF (the images as macros) and DEF (components and nets) of the same
# design.
#   dsn_boards.py --scale N | --components N  --out DIR [--name NAME]
# Scale 1 is 64 components.  Components take the 16 (rotation, mirror) pairs
# in turn; the DEF places each at the lower-left corner of its placed box
# with the orientation code of that pair.
import argparse
import os

# Images: name, outline (x1 y1 x2 y2) and pins (name, x, y), in tenths of a
# micron about the image origin; the DSN file counts in microns (its unit)
# at a resolution of a tenth, as pcbnew writes it.  Pin names are words, as LEF wants them.
IMAGES = [
    ("R0805", (-100, -50, 100, 50), [("P1", -60, 0), ("P2", 60, 0)]),
    ("SOIC8", (-200, -150, 200, 150),
     [("P%d" % (i + 1), -150 if i < 4 else 150, [-75, -25, 25, 75][i % 4]) for i in range(8)]),
    ("QFN16", (-250, -250, 250, 250),
     [("P%d" % (i + 1), -175 + 50 * (i % 4), -200 if i < 4 else 200) for i in range(8)] +
     [("P%d" % (i + 9), -200 if i < 4 else 200, -75 + 50 * (i % 4)) for i in range(8)]),
]
PAD = "Rect[T]Pad_30x40_um"
PAD_HALF = (15, 20)
VIA = "Via[0-1]_60:30_um"
PITCH = 1000  # between component origins

# Orientation code of a (rotation, mirror) pair, mirror 0 none 1 x 2 y 3 xy:
# the mirror acts before the turn.
CODES = {0: (0, 1, 2, 3), 90: (6, 5, 4, 7), 180: (3, 2, 1, 0), 270: (7, 4, 5, 6)}
DEF_ORIENT = ("N", "FS", "FN", "S", "FE", "FW", "W", "E")
MIRROR_WORD = (None, "x", "y", "xy")


def um(v):
    """Tenths of a micron as microns."""
    return "%g" % (v / 10.0)


def lower_left(X, Y, code, outline):
    """The placed box's lower-left corner of an image placed at (X, Y)."""
    fx, fy = outline[0], outline[1]
    w, h = outline[2] - outline[0], outline[3] - outline[1]
    return {
        0: (X + fx, Y + fy), 1: (X + fx, Y - h - fy), 2: (X - w - fx, Y + fy), 3: (X - w - fx, Y - h - fy),
        4: (X - h - fy, Y - w - fx), 5: (X + fy, Y + fx), 6: (X - h - fy, Y + fx), 7: (X + fy, Y - w - fx),
    }[code]


def board(count):
    side = max(1, int(count ** 0.5 + 0.999))
    comps = []
    for i in range(count):
        name, outline, pins = IMAGES[i % len(IMAGES)]
        pair = i % 16
        rotation, mirror = 90 * (pair % 4), pair // 4
        x = PITCH * (i % side) + PITCH // 2
        y = PITCH * (i // side) + PITCH // 2
        comps.append(("C%d" % (i + 1), name, x, y, rotation, mirror))
    # A chain: the last pin of each component to the first of the next.
    nets = []
    for i in range(count - 1):
        a, b = comps[i], comps[i + 1]
        last = IMAGES[[im[0] for im in IMAGES].index(a[1])][2][-1][0]
        nets.append(("N%d" % (i + 1), [(a[0], last), (b[0], "P1")]))
    return side * PITCH, comps, nets


def by_image(comps):
    """The components as a DSN placement lists them: image by image, as pcbnew writes them."""
    order = [im[0] for im in IMAGES]
    return sorted(comps, key=lambda c: order.index(c[1]))


def write_dsn(path, name, size, comps, nets):
    with open(path, "w") as f:
        f.write('(ic %s\n' % name)
        f.write('  (parser\n    (string_quote ")\n    (space_in_quoted_tokens on)\n'
                '    (host_cad "KiCad\'s Pcbnew")\n    (host_version "6.0.11")\n  )\n')
        f.write('  (resolution um 10)\n  (unit um)\n  (structure\n')
        f.write('    (layer F.Cu\n      (type signal)\n    )\n    (layer B.Cu\n      (type signal)\n    )\n')
        s = um(size)
        f.write('    (boundary\n      (path pcb 0  0 0  %s 0  %s %s  0 %s  0 0)\n    )\n' % (s, s, s, s))
        f.write('    (via "%s")\n    (rule\n      (width 2.5)\n      (clearance 2)\n    )\n  )\n' % VIA)
        f.write('  (placement\n')
        for image in IMAGES:
            placed = [c for c in comps if c[1] == image[0]]
            if not placed:
                continue
            f.write('    (component %s\n' % image[0])
            for ref, _, x, y, rotation, mirror in placed:
                extra = ' (mirror %s)' % MIRROR_WORD[mirror] if mirror else ''
                f.write('      (place %s %s %s front %d%s)\n' % (ref, um(x), um(y), rotation, extra))
            f.write('    )\n')
        f.write('  )\n  (library\n')
        for image, outline, pins in IMAGES:
            f.write('    (image %s\n      (outline (rect signal %s))\n' % (image, " ".join(map(um, outline))))
            for pin, x, y in pins:
                f.write('      (pin %s %s %s %s)\n' % (PAD, pin, um(x), um(y)))
            f.write('    )\n')
        f.write('    (padstack %s\n      (shape (rect F.Cu %s))\n    )\n'
                % (PAD, " ".join(map(um, (-PAD_HALF[0], -PAD_HALF[1], PAD_HALF[0], PAD_HALF[1])))))
        f.write('    (padstack "%s"\n      (shape (rect F.Cu -3 -3 3 3))\n'
                '      (shape (rect B.Cu -3 -3 3 3))\n    )\n  )\n' % VIA)
        f.write('  (network\n')
        for net, pins in nets:
            f.write('    (net %s\n      (pins %s)\n    )\n' % (net, " ".join("%s-%s" % p for p in pins)))
        f.write('    (class kicad_default "" %s\n      (circuit\n        (use_via %s)\n      )\n'
                '      (rule\n        (width 2.5)\n        (clearance 2)\n      )\n    )\n'
                % (" ".join(n for n, _ in nets), VIA))
        f.write('  )\n)\n')




def write_lef(path):
    with open(path, "w") as f:
        f.write('VERSION 5.7 ;\nBUSBITCHARS "[]" ;\nDIVIDERCHAR "/" ;\n'
                'UNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n\n')
        for layer, direction in (("F.Cu", "HORIZONTAL"), ("B.Cu", "VERTICAL")):
            f.write('LAYER %s\n  TYPE ROUTING ;\n  DIRECTION %s ;\n  PITCH 5 ;\n  WIDTH 2.5 ;\n'
                    '  SPACING 2 ;\nEND %s\n\n' % (layer, direction, layer))
        for image, outline, pins in IMAGES:
            x1, y1, x2, y2 = outline
            f.write('MACRO %s\n  CLASS CORE ;\n  ORIGIN 0 0 ;\n  SIZE %s BY %s ;\n  SYMMETRY X Y R90 ;\n'
                    % (image, um(x2 - x1), um(y2 - y1)))
            for pin, x, y in pins:
                px, py = x - x1, y - y1
                f.write('  PIN %s\n    DIRECTION INOUT ;\n    PORT\n      LAYER F.Cu ;\n'
                        '        RECT %s %s %s %s ;\n    END\n  END %s\n'
                        % (pin, um(px - PAD_HALF[0]), um(py - PAD_HALF[1]), um(px + PAD_HALF[0]),
                           um(py + PAD_HALF[1]), pin))
            f.write('END %s\n\n' % image)
        f.write('END LIBRARY\n')


def write_def(path, name, size, comps, nets):
    outlines = {im[0]: im[1] for im in IMAGES}
    with open(path, "w") as f:
        f.write('VERSION 5.7 ;\nDIVIDERCHAR "/" ;\nBUSBITCHARS "[]" ;\nDESIGN %s ;\n'
                'UNITS DISTANCE MICRONS 1000 ;\nDIEAREA ( 0 0 ) ( %d %d ) ;\n\n' % (name, size * 100, size * 100))
        f.write('COMPONENTS %d ;\n' % len(comps))
        # In the order of the DSN placement (grouped by image), so that both
        # forms make the instances in one order.
        for ref, image, x, y, rotation, mirror in by_image(comps):
            code = CODES[rotation][mirror]
            llx, lly = lower_left(x, y, code, outlines[image])
            f.write('  - %s %s + PLACED ( %d %d ) %s ;\n' % (ref, image, llx * 100, lly * 100, DEF_ORIENT[code]))
        f.write('END COMPONENTS\n\nNETS %d ;\n' % len(nets))
        for net, pins in nets:
            f.write('  - %s %s ;\n' % (net, " ".join("( %s %s )" % p for p in pins)))
        f.write('END NETS\n\nEND DESIGN\n')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--components", type=int, default=0)
    ap.add_argument("--out", default=".")
    ap.add_argument("--name", default="board")
    a = ap.parse_args()
    count = a.components or 64 * a.scale
    size, comps, nets = board(count)
    os.makedirs(a.out, exist_ok=True)
    base = os.path.join(a.out, a.name)
    write_dsn(base + ".dsn", a.name, size, comps, nets)
    write_lef(base + ".lef")
    write_def(base + ".def", a.name, size, comps, nets)


if __name__ == "__main__":
    main()
