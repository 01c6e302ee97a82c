#!/usr/bin/env python3
"""Magic's capacitance of each net of a routed DEF:

  magic_net_caps.py TECH LEF[,LEF...] DEF [--work DIR] [--timeout SECONDS]

TECH is a Magic technology file with an extract section giving each
metal's area and perimeter capacitance (bench/nangate45_magic.tech);
magic_tech.py fills its rules from the LEF files.  Magic reads the LEF and
DEF, flattens the design, extracts it and writes SPICE with every
capacitance (ext2spice cthresh 0); each extracted node is named after the
DEF net whose instance pin it carries.  Prints "cap NET FEMTOFARADS" per
net, and "seconds S" for Magic's run.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from magic_check import def_netlist  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument("tech")
    p.add_argument("lefs")
    p.add_argument("def_path")
    p.add_argument("--work")
    p.add_argument("--timeout", type=int, default=3000)
    a = p.parse_args()
    lefs = [os.path.abspath(l) for l in a.lefs.split(",")]
    def_path = os.path.abspath(a.def_path)
    work = os.path.abspath(a.work or tempfile.mkdtemp(prefix="magic_caps."))
    os.makedirs(work, exist_ok=True)
    tech = os.path.join(work, "rules.tech")
    subprocess.run([sys.executable, os.path.join(here, "magic_tech.py"), a.tech, tech] + lefs, check=True)
    design, _, nets, _, _ = def_netlist(def_path)
    script = ["lef read {%s}" % l for l in lefs] + [
        "def read {%s}" % def_path, "load {%s}" % design, "flatten {%s_flat}" % design, "load {%s_flat}" % design,
        "extract all", "ext2spice cthresh 0", "ext2spice -o caps.spice", "quit -noprompt"]
    with open(os.path.join(work, "caps.tcl"), "w") as f:
        f.write("\n".join(script) + "\n")
    start = time.time()
    r = subprocess.run(["magic", "-dnull", "-noconsole", "-T", tech, "caps.tcl"], cwd=work, capture_output=True,
                       text=True, timeout=a.timeout)
    seconds = time.time() - start
    spice = os.path.join(work, "caps.spice")
    if r.returncode != 0 or not os.path.exists(spice):
        sys.exit("magic_net_caps.py: Magic wrote no SPICE:\n" + r.stdout + r.stderr)
    net_of = {"%s/%s" % (i, pin): n for n, pins in nets.items() for i, pin in pins}
    units = {"aF": 1e-3, "fF": 1.0, "pF": 1e3}
    caps = {}
    for line in open(spice):
        m = re.match(r"C\d+ (\S+) 0 ([0-9.eE+-]+)(aF|fF|pF)", line)
        if m:
            net = net_of.get(m.group(1), m.group(1))
            caps[net] = caps.get(net, 0.0) + float(m.group(2)) * units[m.group(3)]
    for net, c in sorted(caps.items()):
        print("cap %s %g" % (net, c))
    print("seconds %.3f" % seconds)


main()
