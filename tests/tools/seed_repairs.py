#!/usr/bin/env python3
"""Adds to the folder that seed_antenna.py wrote the rules and the seeds the
router's repairs mend: metal1 gets an area, an enclosed-area and a jog rule
(AREA and MINENCLOSEDAREA in tech.lef; MINAREA, MINENCLOSEDAREA and MINJOG
in gcd.par), and seeded.def (rewritten in place) metal1 that breaks them,
in the empty strip left of the rows.  The long wire seed_antenna.py hung
on gate A2 of _544_ becomes a loop on the gate's way to its driver: the
via1 on the gate goes, and the gate reaches the net's metal2 through the
loop down the strip and back, then a via1 and metal2.  The loop holds a
same-net notch (a U whose arms are 0.05 apart) and an enclosed hole 0.05
wide (also a notch); lying on the way from pin to pin, both stay in the
routing the router writes.

  seed_repairs.py DIR

Net req_msg[21] gets a metal1 wire that leaves its via1 on pin A of
input14 and runs left, the upper half of its end 0.01 further out (a short
jog), and apart from it a piece of 0.0049 square microns (below the area)
and a wire (floating).  One line per seed on standard output, the box in
microns:

  seed KIND LAYER X1 Y1 X2 Y2
"""
import os
import re
import sys

UNITS = 2000.0
NET = "req_msg[21]"
AREA, ENCLOSED, JOG = 0.01, 0.2, 0.05
ANTENNA_NET = "_208_"
ANTENNA_OLD = ["metal1 ( 2900 46375 ) ( 400 * )", "metal1 ( 400 46375 ) ( * 6000 )", "metal1 ( 2850 46340 ) via1_4"]
# DEF units; metal1 is 140 wide, its spacing 130.  The loop: down the
# strip, right and back 100 above (a notch), then up 0.23 beside the way
# down, with a side loop whose hole is 100 wide (a hole, and a notch).
ANTENNA_NEW = [
    "metal1 ( 2900 46375 ) ( 400 * )", "metal1 ( 400 46375 ) ( * 30000 )", "metal1 ( 400 30000 ) ( 1500 * )",
    "metal1 ( 1500 30000 ) ( * 30240 )", "metal1 ( 1500 30240 ) ( 1100 * )", "metal1 ( 1100 30240 ) ( * 45500 )",
    "metal1 ( 1100 33000 ) ( 1340 * )", "metal1 ( 1340 33000 ) ( * 33500 )", "metal1 ( 1340 33500 ) ( 1100 * )",
    "metal1 ( 1100 45500 ) via1_4", "metal2 ( 1100 45500 ) ( 2850 * )", "metal2 ( 2850 45500 ) ( * 46060 )"]
WIRES = [
    "metal1 ( 2850 35140 ) ( 1500 * )",
    # The upper half of the wire's end 20 further out.
    "metal1 ( 1500 35140 ) RECT ( -90 0 200 70 )",
    # Not connected to anything.
    "metal1 ( 1800 38000 ) RECT ( -70 -70 70 70 )",
    "metal1 ( 1400 39500 ) ( 2000 * )",
]
SEEDS = [
    ("antenna", (330, 29930, 2970, 46445)),
    ("notch", (1170, 30070, 1430, 30170)),
    ("hole", (1170, 33070, 1270, 33430)),
    ("jog", (1410, 35140, 1430, 35210)),
    ("area", (1730, 37930, 1870, 38070)),
    ("floating", (1330, 39430, 2070, 39570)),
]


def lef_tech(text):
    def layer(m):
        body = m.group(0)
        end = body.rindex("END")
        return body[:end] + "  AREA %g ;\n  MINENCLOSEDAREA %g ;\n" % (AREA, ENCLOSED) + body[end:]
    return re.sub(r"^LAYER\s+metal1\s*$.*?^END\s+metal1\b", layer, text, count=1, flags=re.M | re.S)


def native_rules(text):
    rules = "MINAREA metal1 %g\nMINENCLOSEDAREA metal1 %g\nMINJOG metal1 %g\n" % (AREA, ENCLOSED, JOG)
    return text.replace("\nENDRULES", "\n" + rules + "ENDRULES", 1)


def seeded_def(text):
    out, net, found = [], None, set()
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("- "):
            net = s.split()[1]
        if net == ANTENNA_NET and s.startswith("NEW ") and s[4:].rstrip(" ;") in ANTENNA_OLD:
            found.add(s[4:].rstrip(" ;"))
            if s.endswith(";"):
                out[-1] += " ;"
            continue
        out.append(line)
        if s.startswith("+ ROUTED") and net in (NET, ANTENNA_NET):
            out += ["      NEW %s" % w for w in (WIRES if net == NET else ANTENNA_NEW)]
            found.add(net)
    if len(found) != len(ANTENNA_OLD) + 2:
        sys.exit("not the DEF seed_antenna.py writes")
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    d = sys.argv[1]
    for name, change in (("tech.lef", lef_tech), ("gcd.par", native_rules), ("seeded.def", seeded_def)):
        path = os.path.join(d, name)
        text = open(path).read()
        open(path, "w").write(change(text))
    for kind, box in SEEDS:
        print("seed %s metal1 %s" % (kind, " ".join("%g" % (v / UNITS) for v in box)))


if __name__ == "__main__":
    main()
