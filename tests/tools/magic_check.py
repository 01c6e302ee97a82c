#!/usr/bin/env python3
"""Judges a routed DEF with Magic and netgen:

  magic_check.py TECH LEF[,LEF...] DEF [--work DIR] [--no-lvs] [--strict]
                 [--timeout SECONDS] [--flat] [--netlist DEF] [--euclidean]

TECH is a Magic technology file naming the metal and cut types (for
example bench/nangate45_magic.tech); magic_tech.py fills its rules from
the LEF files.  Magic (magic -dnull -noconsole) reads the LEF and DEF,
checks the design rules and extracts the layout; netgen compares the
extracted netlist with the DEF's own (written here from its COMPONENTS,
NETS and SPECIALNETS, or from those of the --netlist DEF: the design as
placed, where the routed DEF leaves connections out).  Prints
  drc N                      errors found by Magic's DRC
  drc.rule "WHY" N           the errors of each rule
  drc.area "WHY" X0,X1:Y0-Y1 ...
                             the area those errors cover, as x slabs with
                             their y spans: one text per area, however
                             Magic splits it into boxes
  net NAME open P            a DEF net whose pins the layout splits into P parts
  net NAME short OTHER,...   a DEF net the layout joins with others
  lvs opens N shorts M       the nets above, counted
  netgen match|mismatch      netgen's verdict on the two netlists
  netgen failed: ...         netgen ended without a verdict
and with --strict exits 1 when any of these is not clean.  The files
Magic and netgen write stay in --work (default: a temporary folder).
With --flat Magic checks the rules on a flattened copy of the design
(much faster on large designs; the counts are of its flat error areas).
With --euclidean Magic measures the distance between two corners in a
straight line ("drc euclidean on"), as the LEF rules and the KLayout deck
do, instead of along each axis apart, its default.
Magic and netgen each get --timeout seconds (default 3000); past that the
check says so and exits 2.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def macro_pins(lefs):
    """{macro: [pin, ...]} in LEF order."""
    out = {}
    for path in lefs:
        text = re.sub(r"#[^\n]*", "", open(path).read())
        for m in re.finditer(r"^\s*MACRO\s+(\S+)\s*$(.*?)^\s*END\s+\1\b", text, re.M | re.S):
            out[m.group(1)] = re.findall(r"^\s*PIN\s+(\S+)", m.group(2), re.M)
    return out


def unescape(name):
    return re.sub(r"\\(.)", r"\1", name)


def def_netlist(def_path):
    """(design, {instance: macro}, {net: [(instance, pin)]}); the supply
    nets' wildcard connections ( * PIN ) are given to every instance."""
    text = open(def_path).read()
    design = re.search(r"^\s*DESIGN\s+(\S+)\s*;", text, re.M).group(1)
    comps = {}
    m = re.search(r"^COMPONENTS\s+\d+\s*;(.*?)^END COMPONENTS", text, re.M | re.S)
    for c in re.finditer(r"-\s+(\S+)\s+(\S+)", m.group(1) if m else ""):
        comps[unescape(c.group(1))] = c.group(2)
    nets, wild = {}, {}
    for section in ("SPECIALNETS", "NETS"):
        m = re.search(r"^%s\s+\d+\s*;(.*?)^END %s" % (section, section), text, re.M | re.S)
        if not m:
            continue
        for statement in m.group(1).split(";"):
            head = re.match(r"\s*-\s+(\S+)((?:\s*\(\s*\S+\s+\S+\s*\))*)", statement)
            if not head:
                continue
            net = unescape(head.group(1))
            for inst, pin in re.findall(r"\(\s*(\S+)\s+(\S+)\s*\)", head.group(2)):
                if inst == "*":
                    wild.setdefault(pin, net)
                elif inst != "PIN":
                    nets.setdefault(net, []).append((unescape(inst), pin))
    m = re.search(r"^PINS\s+\d+\s*;(.*?)^END PINS", text, re.M | re.S)
    ports = []
    for statement in (m.group(1).split(";") if m else []):
        pin = re.match(r"\s*-\s+(\S+)\s+\+\s+NET\s+(\S+)", statement)
        if pin and unescape(pin.group(2)) not in ports:
            ports.append(unescape(pin.group(2)))
    return design, comps, nets, wild, ports


def spice_name(name):
    return re.sub(r"[^A-Za-z0-9_.\[\]$<>/]", "_", name)


def write_reference(path, design, comps, nets, wild, ports, pins):
    """The DEF's netlist as SPICE, in the form Magic's ext2spice writes:
    the design a subcircuit with `ports`, or the top level when None."""
    where = {}
    for net, members in nets.items():
        for inst, pin in members:
            where[(inst, pin)] = net
    with open(path, "w") as f:
        f.write("* %s as its DEF connects it\n" % design)
        for macro in sorted(set(comps.values())):
            f.write(".subckt %s %s\n.ends\n" % (macro, " ".join(pins.get(macro, []))))
        if ports is not None:
            f.write(".subckt %s %s\n" % (design, " ".join(spice_name(p) for p in ports)))
        for inst, macro in comps.items():
            names = []
            for pin in pins.get(macro, []):
                net = where.get((inst, pin)) or wild.get(pin) or "%s/%s" % (inst, pin)
                names.append(spice_name(net))
            f.write("X%s %s %s\n" % (spice_name(inst), " ".join(names), macro))
        f.write(".ends\n.end\n" if ports is not None else ".end\n")


def extracted(path):
    """{(instance, pin): net} of Magic's SPICE."""
    ports, out = {}, {}
    lines = open(path).read().replace("\n+", " ").splitlines()
    for line in lines:
        f = line.split()
        if f and f[0].lower() == ".subckt":
            ports[f[1]] = f[2:]
    for line in lines:
        f = line.split()
        if f and f[0][:1] in "Xx" and f[-1] in ports:
            for pin, net in zip(ports[f[-1]], f[1:-1]):
                out[(f[0][1:], pin)] = net
    return out


def bounded(argv, work, seconds):
    """argv run in `work` with no input; exits 2 when it takes longer than `seconds`."""
    try:
        return subprocess.run(argv, cwd=work, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                              timeout=seconds)
    except subprocess.TimeoutExpired:
        print("%s timed out after %g s" % (os.path.basename(argv[0]), seconds))
        sys.exit(2)


def covered_area(boxes):
    """The union of "x0 y0 x1 y1" boxes in one canonical text: the x slabs
    between box edges, each with its merged y spans, and neighbouring slabs
    with the same spans joined."""
    rects = [tuple(int(float(v)) for v in b.split()) for b in boxes if len(b.split()) == 4]
    xs = sorted({x for r in rects for x in (r[0], r[2])})
    slabs = []
    for x0, x1 in zip(xs, xs[1:]):
        spans = []
        for y0, y1 in sorted((r[1], r[3]) for r in rects if r[0] <= x0 and r[2] >= x1):
            if spans and y0 <= spans[-1][1]:
                spans[-1][1] = max(spans[-1][1], y1)
            else:
                spans.append([y0, y1])
        if slabs and slabs[-1][1] == x0 and slabs[-1][2] == spans:
            slabs[-1][1] = x1
        elif spans:
            slabs.append([x0, x1, spans])
    return " ".join("%d,%d:%s" % (x0, x1, ",".join("%d-%d" % tuple(s) for s in spans))
                    for x0, x1, spans in slabs)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("tech")
    p.add_argument("lefs")
    p.add_argument("def_path")
    p.add_argument("--work")
    p.add_argument("--no-lvs", action="store_true")
    p.add_argument("--strict", action="store_true")
    p.add_argument("--timeout", type=float, default=3000)
    p.add_argument("--flat", action="store_true")
    p.add_argument("--netlist")
    p.add_argument("--euclidean", action="store_true")
    a = p.parse_args()
    lefs = [os.path.abspath(l) for l in a.lefs.split(",")]
    def_path = os.path.abspath(a.def_path)
    work = os.path.abspath(a.work or tempfile.mkdtemp(prefix="magic_check."))
    os.makedirs(work, exist_ok=True)
    tech = os.path.join(work, "rules.tech")
    subprocess.run([sys.executable, os.path.join(here, "magic_tech.py"), a.tech, tech] + lefs, check=True)
    design, comps, nets, wild, ports = def_netlist(def_path)
    if a.netlist:
        _, comps, nets, wild, ports = def_netlist(os.path.abspath(a.netlist))
    script = ["lef read {%s}" % l for l in lefs] + [
        "def read {%s}" % def_path, "load {%s}" % design]
    if a.flat:
        script += ["flatten {%s_flat}" % design, "load {%s_flat}" % design]
    if a.euclidean:
        script.append("drc euclidean on")
    script += ["select top cell", "drc check", "drc catchup", "drc count total",
               'puts "drc.why [list [drc listall why]]"']
    if a.flat and not a.no_lvs:
        script.append("load {%s}" % design)
    if not a.no_lvs:
        script += ["extract all", "ext2spice lvs", "ext2spice -o layout.spice"]
    script.append("quit -noprompt")
    with open(os.path.join(work, "check.tcl"), "w") as f:
        f.write("\n".join(script) + "\n")
    magic = shutil.which("magic")
    if not magic:
        sys.exit("magic_check.py: magic is not installed")
    r = bounded([magic, "-dnull", "-noconsole", "-T", tech, "check.tcl"], work, a.timeout)
    with open(os.path.join(work, "magic.log"), "w") as f:
        f.write(r.stdout + r.stderr)
    total = re.search(r"Total DRC errors found: (\d+)", r.stdout)
    if not total:
        sys.exit("magic_check.py: Magic gave no DRC count (see %s/magic.log)" % work)
    clean = int(total.group(1)) == 0
    print("drc %s" % total.group(1))
    why = re.search(r"^drc\.why (.*)$", r.stdout, re.M)
    if why:
        # {{WHY} {box box ...} WHY {box ...} ...}: a Tcl list of pairs.
        for rule, boxes in re.findall(r"\{([^{}]+)\} \{((?:\{[^{}]*\}\s*)*)\}", why.group(1)):
            print('drc.rule "%s" %d' % (rule, len(re.findall(r"\{", boxes))))
            print('drc.area "%s" %s' % (rule, covered_area(re.findall(r"\{([^{}]*)\}", boxes))))
    if not a.no_lvs:
        layout = os.path.join(work, "layout.spice")
        if not os.path.exists(layout):
            sys.exit("magic_check.py: Magic wrote no netlist (see %s/magic.log)" % work)
        pins = macro_pins(lefs)
        reference = os.path.join(work, "reference.spice")
        # Magic writes the design as a subcircuit when it has ports, else
        # as the file's top level; the reference takes the same form.
        top = re.search(r"^\.subckt %s\b" % re.escape(design), open(layout).read(), re.M) is not None
        write_reference(reference, design, comps, nets, wild, ports if top else None, pins)
        found = extracted(layout)
        parts, owners = {}, {}
        for net, members in nets.items():
            for inst, pin in members:
                got = found.get((spice_name(inst), pin))
                if got is not None:
                    parts.setdefault(net, set()).add(got)
                    owners.setdefault(got, set()).add(net)
        opens = shorts = 0
        for net in sorted(parts):
            if len(parts[net]) > 1:
                opens += 1
                print("net %s open %d" % (net, len(parts[net])))
            joined = set().union(*(owners[g] for g in parts[net])) - {net}
            if joined:
                shorts += 1
                print("net %s short %s" % (net, ",".join(sorted(joined))))
        print("lvs opens %d shorts %d" % (opens, shorts))
        clean = clean and opens == 0 and shorts == 0
        netgen = shutil.which("netgen-lvs") or shutil.which("netgen")
        if netgen:
            cells = [layout + " " + design, reference + " " + design] if top else [layout, reference]
            r = bounded([netgen, "-batch", "lvs"] + cells + [os.path.join(work, "none.tcl"),
                         os.path.join(work, "netgen.out")], work, a.timeout)
            with open(os.path.join(work, "netgen.log"), "w") as f:
                f.write(r.stdout + r.stderr)
            # The last verdict is the design's (those before are its cells').
            # A count that differs ends netgen's comparison of that cell with
            # "*** MISMATCH ***" and no other verdict.
            verdicts = re.findall(r"Circuits match (?:uniquely|with \d+ symmetr)|do not match|\*\*\* MISMATCH \*\*\*",
                                  r.stdout)
            if not verdicts:
                # A netgen that dies before it compares has judged nothing: saying
                # "mismatch" would pass every planted fault.
                print("netgen failed: no verdict (exit %d)" % r.returncode)
                clean = False
            else:
                match = verdicts[-1].startswith("Circuits match")
                print("netgen %s" % ("match" if match else "mismatch"))
                clean = clean and match
        else:
            print("netgen not installed")
    sys.exit(1 if a.strict and not clean else 0)


if __name__ == "__main__":
    main()
