#!/usr/bin/env python3
"""Static timing of a gate netlist by the translator's icsta and by OpenSTA.

    liberty_opensta.py CONVOX WORKDIR LIBERTY VERILOG TOP CLOCK PERIOD LEF...

Both tools read the same Liberty file, made ready for the comparison:
  - the default wire load is dropped (no wire load on either side);
  - rise_capacitance and fall_capacitance are dropped (the translator keeps
    one capacitance per pin);
  - edge-triggered arcs stated non_unate become positive_unate (the clock
    edge decides the output's edges the same way in both tools);
  - tie cells lose their constant functions (the translator propagates no
    logic constants);
  - a conditional ("when") timing group is dropped where an unconditional
    group of the same pin, related pin, sense and type exists (the
    translator keeps one arc per pair and sense).
The clock runs on port CLOCK with the given period, inputs arrive at 0,
outputs are due at the period, input transitions are 0.

Printed: one line per end point (flip-flop D pins and output ports) and
edge, "ENDPOINT name edge ours theirs state" with times in ns, state ok,
explained (in the fanout of a non-unate arc: the translator takes the
larger of both edges), slew-rule (every arc of OpenSTA's path agrees, and
the translator's slews along that path are no larger than OpenSTA's: the
engine keeps the slew of the latest arrival at a pin, OpenSTA the largest)
or FAULT; one line "SLACK name ours expected state"
per end point by the engine's rule (required time = the latest arrival of
the design, no setup time subtracted); "TRACE same|differs" for the worst
path; and "SUMMARY endpoints n faults n explained n".
"""
import gzip
import os
import re
import subprocess
import sys


def read_text(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as f:
        return f.read()


def groups_of(text, start):
    """The end (index after the closing brace) of the group opened at start."""
    depth = 0
    i = text.index("{", start)
    while True:
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1


def prepare(text):
    text = re.sub(r"\n\s*default_wire_load(_selection)?\s*:[^;]*;", "", text)
    text = re.sub(r"\n\s*(rise|fall)_capacitance\s*:[^;]*;", "", text)
    text = re.sub(r"\n\s*(rise|fall)_capacitance_range\s*\([^)]*\)\s*;", "", text)
    text = re.sub(r"\n\s*function\s*:\s*\"[01]\"\s*;", "", text)
    # Timing groups, pin by pin.
    result = []
    last = 0
    for m in re.finditer(r"\n\s*pin\s*\(\s*\"?([^\")\s]+)\"?\s*\)\s*\{", text):
        if m.start() < last:
            continue
        end = groups_of(text, m.start())
        body = text[m.start():end]
        result.append(text[last:m.start()])
        result.append(rework_pin(body))
        last = end
    result.append(text[last:])
    return "".join(result)


def rework_pin(body):
    timings = []
    for m in re.finditer(r"\n\s*timing\s*\(\s*\)\s*\{", body):
        end = groups_of(body, m.start())
        timings.append((m.start(), end))
    if not timings:
        return body

    def key(g):
        rel = re.search(r"related_pin\s*:\s*\"?([^\";]+)\"?", g)
        sense = re.search(r"timing_sense\s*:\s*(\w+)", g)
        kind = re.search(r"timing_type\s*:\s*\"?(\w+)", g)
        return (rel.group(1).strip() if rel else "", sense.group(1) if sense else "",
                kind.group(1) if kind else "combinational")

    plain = set()
    for s, e in timings:
        g = body[s:e]
        if not re.search(r"\n\s*when\s*:", g):
            plain.add(key(g))
    out, last = [], 0
    for s, e in timings:
        g = body[s:e]
        out.append(body[last:s])
        last = e
        if re.search(r"\n\s*when\s*:", g) and key(g) in plain:
            continue
        kind = key(g)[2]
        if kind in ("rising_edge", "falling_edge"):
            g = g.replace("timing_sense : non_unate", "timing_sense : positive_unate")
        out.append(g)
    out.append(body[last:])
    return "".join(out)


def fanout_of_non_unate(lib, flat):
    """The end points reached from an input of a non-unate arc, through
    combinational cells (a flip-flop's D pin ends a path)."""
    direction, non_unate, sequential = {}, set(), set()
    for cell in re.finditer(r"\n\s*cell\s*\(\s*\"?(\w+)\"?\s*\)\s*\{", lib):
        end = groups_of(lib, cell.start())
        body = lib[cell.start():end]
        name = cell.group(1)
        if re.search(r"\n\s*(ff|latch)\s*\(", body):
            sequential.add(name)
        for pin in re.finditer(r"\n\s*pin\s*\(\s*\"?([^\")\s]+)\"?\s*\)\s*\{", body):
            pend = groups_of(body, pin.start())
            pbody = body[pin.start():pend]
            d = re.search(r"direction\s*:\s*\"?(\w+)", pbody)
            direction[(name, pin.group(1))] = d.group(1) if d else "input"
            for t in re.finditer(r"\n\s*timing\s*\(\s*\)\s*\{", pbody):
                g = pbody[t.start():groups_of(pbody, t.start())]
                rel = re.search(r"related_pin\s*:\s*\"?([^\";]+)\"?", g)
                if rel and "non_unate" in g:
                    non_unate.add((name, rel.group(1).strip()))
    insts = []
    for m in re.finditer(r"^\s*(\w+)\s+(\\\S+|\S+)\s+\((.*?)\);", read_text(flat), re.M | re.S):
        conns = dict((a, b.strip()) for a, b in re.findall(r"\.(\w+)\(([^()]*)\)", m.group(3)))
        name = m.group(2).lstrip("\\")
        insts.append((m.group(1), name, conns))
    loads = {}
    for cell, name, conns in insts:
        for pin, net in conns.items():
            if direction.get((cell, pin)) == "input":
                loads.setdefault(net, []).append((cell, name, pin))
    by_name = {name: (cell, conns) for cell, name, conns in insts}
    seen, found = set(), set()
    work = [(cell, name, pin) for cell, name, conns in insts for pin in conns if (cell, pin) in non_unate]
    while work:
        cell, name, pin = work.pop()
        if (name, pin) in seen:
            continue
        seen.add((name, pin))
        if cell in sequential and pin not in [p for c, p in non_unate if c == cell]:
            found.add(name + "/" + pin)
            continue
        if cell == "":  # an output port
            found.add(name)
            continue
        for out, net in by_name[name][1].items():
            if direction.get((cell, out)) != "output":
                continue
            for load in loads.get(net, []):
                work.append(load)
            found.add(net)  # a port of the same name as its net
    return found


def path_lines(text):
    """(numbers, edge, pin, cell) of each pin line of a path report."""
    lines = []
    for m in re.finditer(r"^((?:\s+-?[\d.]+)+) ([v^]) (\S+) \((\w+)\)", text, re.M):
        lines.append(([float(x) for x in m.group(1).split()], m.group(2), m.group(3), m.group(4)))
    return lines


def stages(lines):
    """The cell arcs of a path: (input pin, output pin, input edge, output
    edge, input slew, load, delay) from an input pin line followed by an
    output pin line of the same instance."""
    found = []
    for a, b in zip(lines, lines[1:]):
        ia, ib = a[2].rsplit("/", 1), b[2].rsplit("/", 1)
        if len(ia) == 2 and len(ib) == 2 and ia[0] == ib[0] and len(a[0]) == 3 and len(b[0]) == 4:
            found.append((a[2], b[2], a[1], b[1], a[0][0], b[0][0], b[0][2]))
    return found


def run(argv, cwd):
    p = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
    return p.stdout + p.stderr


def main():
    convox, work, liberty, verilog, top, clock, period = sys.argv[1:8]
    lefs = sys.argv[8:]
    period = float(period)
    os.makedirs(work, exist_ok=True)
    lib = os.path.join(work, "cells.lib")
    with open(lib, "w") as f:
        f.write(prepare(read_text(liberty)))
    text = read_text(verilog)
    # Flip-flops: instances of cells with an ff group, and their D pins.
    cells_ff = set(re.findall(r"\n\s*cell\s*\(\s*\"?(\w+)\"?\s*\)\s*\{(?=(?:(?!\n  cell).)*?\n\s*ff\s*\()",
                              read_text(lib), re.S))
    sta_tcl = os.path.join(work, "sta.tcl")
    with open(sta_tcl, "w") as f:
        f.write(f"""read_liberty {lib}
read_verilog {verilog}
link_design {top}
create_clock -name clk -period {period} [get_ports {clock}]
set_input_delay 0 -clock clk [delete_from_list [all_inputs] [get_ports {clock}]]
set_output_delay 0 -clock clk [all_outputs]
set_input_transition 0 [all_inputs]
set ends {{}}
foreach p [get_pins -hierarchical */D] {{
  if {{[lsearch -exact {{{' '.join(sorted(cells_ff))}}} [get_property [get_cells -of_objects $p] ref_name]] >= 0}} {{
    lappend ends $p
  }}
}}
foreach p [all_outputs] {{ lappend ends $p }}
foreach e $ends {{
  set n [get_full_name $e]
  foreach edge {{rise fall}} {{
    puts "END $n $edge"
    report_checks -${{edge}}_to $e -digits 5 -fields {{slew cap input_pins}}
  }}
}}
puts "WORST"
report_checks -digits 5 -fields {{input_pins}}
""")
    sta_out = run(["sta", "-no_splash", "-exit", sta_tcl], work)
    theirs, paths = {}, {}
    for block in re.split(r"\nEND ", "\n" + sta_out)[1:]:
        head, rest = block.split("\n", 1)
        name, edge = head.rsplit(" ", 1)
        rest = rest.split("\nEND ")[0].split("\nWORST")[0]
        arr = re.search(r"([-\d.]+)\s+data arrival time", rest)
        slack = re.search(r"([-\d.]+)\s+slack", rest)
        if arr:
            theirs[(name, edge)] = (float(arr.group(1)), float(slack.group(1)))
            paths[(name, edge)] = path_lines(rest.split("data arrival time")[0])
    worst = sta_out.split("\nWORST", 1)[1] if "\nWORST" in sta_out else ""
    worst_pins = re.findall(r"^\s+[-\d.]+\s+[-\d.]+ [v^] (\S+) \(", worst, re.M)
    # The translator: the same cells, the same netlist.
    names = sorted({n for n, _ in theirs})
    def pin_list(name):
        if "/" in name:
            inst, pin = name.rsplit("/", 1)
            return "{" + inst + "} " + pin
        return "{" + name + "} port"
    tcl = os.path.join(work, "ours.tcl")
    with open(tcl, "w") as f:
        for lef in lefs:
            f.write(f"icread_lef {lef}\n")
        f.write(f"icread_synopsys {lib}\n")
        f.write(f"icread_verilog -module {top} -globals {{VDD VSS}} {verilog}\n")
        f.write(f"icsta init -required_max {period * 1e-9} -slewin 1e-30\n")
        f.write(f"icsta clock {{{clock} port}} -period {period} -offset 0\nicsta exec -nowire\n")
        for n in names:
            f.write(f"set n {{{n}}}\nputs \"NODE $n [icsta node [list {pin_list(n)}]]\"\n")
        # The slews along OpenSTA's paths.
        path_pins = sorted({line[2] for key in paths for line in paths[key] if "/" in line[2]} - set(names))
        for n in path_pins:
            f.write(f"set n {{{n}}}\nputs \"NODE $n [icsta node [list {pin_list(n)}]]\"\n")
        if len(worst_pins) >= 2:
            src, dst = worst_pins[0], worst_pins[-1]
            f.write(f"puts \"TRACE [lindex [icsta trace [list {pin_list(src)}] [list {pin_list(dst)}] -numpaths 200] 0]\"\n")
        all_stages = sorted({st for key in paths for st in stages(paths[key])})
        t_unit, c_unit = 1e-9, 1e-12  # ns and pF of the file
        for k, st in enumerate(all_stages):
            src, dst = st[0].rsplit("/", 1), st[1].rsplit("/", 1)
            slew = st[4] * t_unit / c_unit  # the engine's transition units
            f.write(f"puts \"STAGE {k} [icsta lookup [list {{{src[0]}}} {src[1]}] [list {{{dst[0]}}} {dst[1]}] "
                    f"{slew:.6g} {st[5] * c_unit:.6e}]\"\n")
        f.write("icwrite_verilog flat.v\nicexit\n")
    ours_out = run([convox, "-Q", "-d", tcl, top], work)
    explained = fanout_of_non_unate(read_text(lib), os.path.join(work, "flat.v"))
    ours, our_slew = {}, {}
    for m in re.finditer(r"^NODE (\S+) .*? rise (\S+) \{[^}]*\} rise_transition (\S+) fall (\S+) "
                         r"\{[^}]*\} fall_transition (\S+) ", ours_out, re.M):
        ours[m.group(1)] = (float(m.group(2)) * 1e9, float(m.group(4)) * 1e9)
        # The engine's transitions are in time units over capacitance units.
        our_slew[m.group(1)] = (float(m.group(3)) * c_unit / t_unit, float(m.group(5)) * c_unit / t_unit)
    latest = None
    zsa = os.path.join(work, top + ".zs0")  # the report of an analysis without wires
    slacks = {}
    if os.path.exists(zsa):
        for line in open(zsa):
            f = re.match(r"\s*\d+\s+(\S+)\s+(\S+)\s+\S+\s+\(([-\d.]+) (\w+)\)\s+\(([-\d.]+) (\w+)\)\s+\(([-\d.]+) (\w+)\)", line)
            if not f:
                continue
            scale = {"ps": 1e-3, "ns": 1.0, "us": 1e3}[f.group(4)]
            name = f.group(1) if f.group(2) == "port" else f.group(1) + "/" + f.group(2)
            slacks[name] = float(f.group(7)) * scale
            if f.group(2) == "port" and name in names or "/" in name and name in names:
                latest = float(f.group(5)) * scale
    faults = explained_count = count = rule_count = 0
    largest, states = {}, {}
    stage_diff = {}
    for k, st in enumerate(all_stages):
        m = re.search(r"^STAGE " + str(k) + r" (.*)$", ours_out, re.M)
        want = "rise" if st[3] == "^" else "fall"
        sense = "pos" if st[2] == st[3] else "neg"
        best = None
        for rec in re.finditer(r"\{(rise|fall)(?: (pos|neg|ukn))?\} (\S+)", m.group(1) if m else ""):
            # An edge-triggered arc: the clock's edge says nothing of the sense.
            if rec.group(1) == want and (rec.group(2) in (sense, "ukn", None) or "CLK" in st[0]):
                d = float(rec.group(3)) * 1e9
                if best is None or abs(d - st[6]) < abs(best - st[6]):
                    best = d
        stage_diff[st] = abs(best - st[6]) if best is not None else float("inf")

    def stages_agree(lines):
        return all(stage_diff.get(st, float("inf")) <= 1e-3 for st in stages(lines))

    def slews_below(lines):
        """The engine keeps the slew of the latest arrival at a pin, OpenSTA
        the largest slew of all arrivals: on OpenSTA's path each slew of
        ours is then at most theirs (and, delays growing with the slew, so
        is the arrival)."""
        for numbers, edge, pin, _cell in lines:
            if pin not in our_slew:
                continue
            theirs_slew = numbers[0] if len(numbers) == 3 else numbers[1]
            if our_slew[pin][0 if edge == "^" else 1] > theirs_slew + 1e-4:
                return False
        return True

    for n in names:
        for k, edge in enumerate(("rise", "fall")):
            if (n, edge) not in theirs or n not in ours:
                print(f"ENDPOINT {n} {edge} missing")
                faults += 1
                continue
            a, b = ours[n][k], theirs[(n, edge)][0]
            state = "ok" if abs(a - b) <= 1e-3 else ("explained" if n in explained else
                                                     "slew-rule" if stages_agree(paths[(n, edge)]) and
                                                     a <= b + 1e-3 and slews_below(paths[(n, edge)])
                                                     else "FAULT")
            largest[state] = max(largest.get(state, 0), abs(a - b))
            states.setdefault(n, []).append(state)
            rule_count += state == "slew-rule"
            count += 1
            faults += state == "FAULT"
            explained_count += state == "explained"
            print(f"ENDPOINT {n} {edge} {a:.4f} {b:.4f} {state}")
        if n in slacks and latest is not None and (n, "rise") in theirs and (n, "fall") in theirs:
            expected = latest - max(theirs[(n, "rise")][0], theirs[(n, "fall")][0])
            # By the engine's rule the slack follows the arrival: a difference
            # has the arrival's reason.
            edge_states = states.get(n, [])
            state = "ok" if abs(slacks[n] - expected) <= 1e-3 else (
                "FAULT" if "FAULT" in edge_states or not edge_states else
                "explained" if "explained" in edge_states else "slew-rule")
            faults += state == "FAULT"
            print(f"SLACK {n} {slacks[n]:.4f} {expected:.4f} {state}")
    m = re.search(r"^TRACE (.*)$", ours_out, re.M)
    if m and worst_pins:
        ours_pins = ["/".join(x) if x[1] != "port" else x[0]
                     for x in re.findall(r"\{\{?([^{}]+?)\}? (\S+?)(?: \S+)?\}", m.group(1))]
        print("TRACE " + ("same" if ours_pins == worst_pins else "differs") + " ours=" + " ".join(ours_pins) +
              " theirs=" + " ".join(worst_pins))
    # Stage by stage: each arc of OpenSTA's paths at its slew and load.
    stage_faults = 0
    for st, diff in stage_diff.items():
        if diff > 1e-3:
            stage_faults += 1
            print(f"STAGE {st[0]} -> {st[1]} {st[2]}{st[3]} theirs {st[6]:.5f} FAULT")
    worst_stage = max(stage_diff.values()) if stage_diff else 0
    print(f"STAGES {len(all_stages)} faults {stage_faults} largest {worst_stage:.6f}")
    print("LARGEST " + " ".join(f"{k} {v:.4f}" for k, v in sorted(largest.items())))
    print(f"SUMMARY endpoints {count} faults {faults} explained {explained_count} slew-rule {rule_count}")


main()
