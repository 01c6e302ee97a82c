#!/usr/bin/python3
"""ngspice on the RC graphs the translator reports (icnet parasitics -graph).

The input holds, per net, the lines "net N", "graph <report>" and
"path <the extraction's driver-to-load list>".  For every net of one driver
and one load the graph becomes a deck: the driver held at 0 V, 1 A into the
load; the operating point's load voltage is the driver-to-load resistance.
Prints "net N <ngspice ohms> <path ohms> <sum of capacitors> <net capacitance>".

With --loads every net of one driver and several loads is solved instead,
1 A into one load at a time (the others open), and each load prints
"load N <instance> <pin> <ngspice ohms> <path ohms>": in a tree the
driver-to-load resistance, found only when the load is wired to the driver.
"""
import re
import subprocess
import sys
import tempfile


def tcl_list(text):
    """The words of a Tcl list (braced words unbraced, no escapes needed here)."""
    words, i, n = [], 0, len(text)
    while i < n:
        while i < n and text[i].isspace():
            i += 1
        if i >= n:
            break
        if text[i] == "{":
            depth, j = 1, i + 1
            while depth:
                depth += {"{": 1, "}": -1}.get(text[j], 0)
                j += 1
            words.append(text[i + 1:j - 1])
            i = j
        else:
            j = i
            while j < n and not text[j].isspace():
                j += 1
            words.append(text[i:j])
            i = j
    return words


def solve(deck, name):
    """ngspice's operating points of a deck: the printed voltages in order."""
    with tempfile.NamedTemporaryFile("w", suffix=".cir") as f:
        f.write("\n".join(deck) + "\n")
        f.flush()
        run = subprocess.run(["ngspice", "-b", f.name], capture_output=True, text=True, timeout=60)
    found = re.findall(r"v\(n\d+\) = ([-+0-9.e]+)", run.stdout)
    if not found:
        sys.exit(f"ngspice found no load voltage for {name}:\n{run.stdout}{run.stderr}")
    return [float(v) for v in found]


def main():
    per_load = "--loads" in sys.argv[2:]
    lines = open(sys.argv[1]).read().split("\n")
    for k in range(0, len(lines) - 2):
        if not lines[k].startswith("net ") or not lines[k + 1].startswith("graph "):
            continue
        report = tcl_list(lines[k + 1][len("graph "):])
        paths = [tcl_list(p) for p in tcl_list(lines[k + 2][len("path "):])]
        head = tcl_list(report[0])
        pins = [tcl_list(p) for p in tcl_list(report[1])]
        elements = [tcl_list(e) for e in tcl_list(report[3])]
        drivers = [p for p in pins if len(p) > 4 and p[4] in ("O", "B")]
        loads = [p for p in pins if len(p) > 4 and p[4] not in ("O", "B")]
        if len(drivers) != 1 or (len(loads) > 1) != per_load or not loads:
            continue
        deck = ["* " + lines[k]]
        caps = 0.0
        for e in elements:
            if e[0] == "RESISTOR":
                deck.append(f"R{e[1]} n{e[2]} n{e[3]} {max(float(e[4]), 1e-6)}")
            else:
                deck.append(f"C{e[1]} n{e[2]} 0 {e[4]}")
                caps += float(e[4])
        deck.append(f"V0 n{drivers[0][1]} 0 0")
        deck += [f"I{i} 0 n{l[1]} {1 if i == 0 else 0}" for i, l in enumerate(loads)]
        control = [".control"]
        for i, l in enumerate(loads):
            if i:
                control += [f"alter I{i - 1} 0", f"alter I{i} 1"]
            control += ["op", f"print v(n{l[1]})"]
        volts = solve(deck + control + [".endc", ".end"], lines[k])
        ohms = {(p[2], p[3]): float(p[p.index("PATH_RESISTANCE") + 1]) for p in paths}
        if not per_load:
            print(lines[k], volts[0], ohms[(loads[0][2], loads[0][3])], caps, head[3])
            continue
        if len(volts) != len(loads):
            sys.exit(f"ngspice solved {len(volts)} of {len(loads)} loads of {lines[k]}")
        for l, v in zip(loads, volts):
            print("load", lines[k].split()[1], l[2], l[3], v, ohms.get((l[2], l[3]), -1))


main()
