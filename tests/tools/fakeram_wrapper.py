#!/usr/bin/env python3
"""A one-instance design of a macro for qrouter to route its pin access.

    fakeram_wrapper.py --lef macro.lef --macro NAME [--margin 2] --lef-out qrouter.lef > wrapper.def

The macro is placed at the origin (its own frame), the die reaches up to
--margin microns to its left, and every signal pin of the macro gets an
IO pin of the same name at the die's left edge, on the pin's layer and
height, and a net of that name joining the two.  The tracks of every
routing layer pass through the middle of the pins: the macro's edge pins
lie on a grid of their own, which the library's usual tracks miss.

qrouter finds no way into a pin whose layer's obstruction abuts it on
three sides, as this macro's does.  --lef-out writes the macro for
qrouter without the obstructions of the pins' layer (and of the OVERLAP
layer, which it does not read); the other layers keep theirs.  A wire
that reaches a pin from outside on its layer only touches that
obstruction: the test that reads the routing checks it against the
macro as it stands.
"""
import argparse

UNITS = 2000
# Routing layers of the 45 nm library: direction and pitch (microns).
PITCHES = {"metal1": ("Y", 0.14), "metal2": ("X", 0.19), "metal3": ("Y", 0.14), "metal4": ("X", 0.28)}


def macro_pins(lef, macro):
    """(size, [(pin, layer, (x1, y1, x2, y2), direction)]) of the signal pins' first rectangles."""
    size, pins, inside, pin, use, layer, way = None, [], False, None, None, None, None
    for line in open(lef):
        w = line.split()
        if not w:
            continue
        if w[0] == "MACRO":
            inside = w[1] == macro
        elif not inside:
            continue
        elif w[0] == "SIZE":
            size = (float(w[1]), float(w[3]))
        elif w[0] == "PIN":
            pin, use, layer, way = w[1], None, None, None
        elif w[0] == "DIRECTION" and pin:
            way = w[1]
        elif w[0] == "USE" and pin:
            use = w[1]
        elif w[0] == "LAYER" and pin:
            layer = w[1]
        elif w[0] == "RECT" and pin and use == "SIGNAL" and layer and not any(p[0] == pin for p in pins):
            pins.append((pin, layer, tuple(float(v) for v in w[1:5]), way))
        elif w[0] == "END" and len(w) > 1 and w[1] == pin:
            pin = None
        elif w[0] == "OBS":
            pin = None
    return size, pins


def qrouter_macro(lef, pins, out):
    """The LEF without the obstructions of the pins' layers and of OVERLAP."""
    dropped = {layer for _, layer, _, _ in pins} | {"OVERLAP"}
    lines, obs, layer = [], False, None
    for line in open(lef):
        w = line.split()
        if w and w[0] == "OBS":
            obs = True
        elif obs and w and w[0] == "END":
            obs = False
        elif obs and w and w[0] == "LAYER":
            layer = w[1]
        if obs and w and w[0] in ("LAYER", "RECT") and layer in dropped:
            continue
        lines.append(line)
    open(out, "w").write("".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lef", required=True)
    ap.add_argument("--macro", required=True)
    ap.add_argument("--margin", type=float, default=2.0)
    ap.add_argument("--lef-out")
    args = ap.parse_args()
    (width, height), pins = macro_pins(args.lef, args.macro)
    if args.lef_out:
        qrouter_macro(args.lef, pins, args.lef_out)
    u = lambda v: int(round(v * UNITS))
    # The pins' middles: one x (the edge pins share it), a y each.
    x0 = min((r[0] + r[2]) / 2 for _, _, r, _ in pins)
    # qrouter's grid starts at the die's lower left: the die starts on a
    # metal2 track through the pins' middle, the IO pins one track further.
    left = x0 - int((x0 + args.margin) / PITCHES["metal2"][1]) * PITCHES["metal2"][1]
    io_x = left + PITCHES["metal2"][1]
    first = lambda pitch: x0 - int((x0 - left) / pitch + 1e-9) * pitch
    out = ["VERSION 5.8 ;", 'DIVIDERCHAR "/" ;', 'BUSBITCHARS "[]" ;', "DESIGN %s_wrapper ;" % args.macro,
           "UNITS DISTANCE MICRONS %d ;" % UNITS, "DIEAREA ( %d 0 ) ( %d %d ) ;" % (u(left), u(width), u(height))]
    # One set per layer, across its direction (qrouter keeps one).
    for layer, (way, pitch) in PITCHES.items():
        start = first(pitch) if way == "X" else 0
        count = int(((width if way == "X" else height) - start) / pitch) + 1
        out.append("TRACKS %s %d DO %d STEP %d LAYER %s ;" % (way, u(start), count, u(pitch), layer))
    out += ["COMPONENTS 1 ;", "- ram %s + FIXED ( 0 0 ) N ;" % args.macro, "END COMPONENTS"]
    out.append("PINS %d ;" % len(pins))
    opposite = {"INPUT": "OUTPUT", "OUTPUT": "INPUT"}
    for name, layer, (x1, y1, x2, y2), way in pins:
        hw, hh = (x2 - x1) / 2, (y2 - y1) / 2
        out.append("- %s + NET %s + DIRECTION %s + USE SIGNAL + LAYER %s ( %d %d ) ( %d %d ) + PLACED ( %d %d ) N ;"
                   % (name, name, opposite.get(way, "INOUT"), layer, u(-hw), u(-hh), u(hw), u(hh), u(io_x),
                      u((y1 + y2) / 2)))
    out.append("END PINS")
    out.append("NETS %d ;" % len(pins))
    for name, _, _, _ in pins:  # qrouter writes its routes after a net's first line
        out.append("- %s\n  ( PIN %s ) ( ram %s ) ;" % (name, name, name))
    out += ["END NETS", "END DESIGN"]
    print("\n".join(out))


if __name__ == "__main__":
    main()
