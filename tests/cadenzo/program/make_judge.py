#!/usr/bin/env python3
"""GNU make judges the flow manager's walk.

A flow of N programs over a random graph of files, and the equivalent
Makefile (one rule per program, its outputs as grouped targets).  After each
row of a table of file-time patterns the programs cadenzo runs (read from the
design log) must be exactly those make runs on a copy of the same files, in
an order the graph allows.  (make runs them for real: GNU make 4.3's dry run
does not carry a grouped rule's pending run on to the rules that need its
targets.)

    make_judge.py CADENZO LAUNCHER_DIR [--programs N] [--seed S]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile


def graph(n, seed):
    """Programs 1..n: each reads sources or outputs of earlier programs and
    writes one to three outputs of its own."""
    rnd = random.Random(seed)
    sources = [f"s{i}" for i in range(max(3, n // 5))]
    programs = []
    made = []
    for i in range(1, n + 1):
        pool = sources + made
        inputs = sorted(set(rnd.sample(pool, rnd.randint(1, min(3, len(pool))))))
        outputs = [f"o{i}_{j}" for j in range(rnd.randint(1, 3))]
        programs.append((i, inputs, outputs))
        made += outputs
    return sources, programs


def write_flow(path, programs):
    """One object per program in a chain from the start object; the arc into
    program i carries its files, and its words are its outputs."""
    lines = ["flowtype standard", f"numobjects {len(programs)}"]
    for i, inputs, outputs in programs:
        lines += [f"pobject p{i} {i} : {i - 1}", "path:", "drawn: 0 0 10 10", f"edge {i - 1}:",
                  "ifiles: " + " ".join(f"$.{f}" for f in inputs),
                  "ofiles: " + " ".join(f"$.{f}" for f in outputs),
                  "args nographics: " + " ".join(f"$.{f}" for f in outputs)]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_makefile(path, programs):
    with open(path, "w") as f:
        f.write("all: " + " ".join(f"d.{o}" for _, _, outs in programs for o in outs) + "\n")
        for i, inputs, outputs in programs:
            f.write(" ".join(f"d.{o}" for o in outputs) + " &: " + " ".join(f"d.{x}" for x in inputs) +
                    f"\n\t@echo run p{i}; touch " + " ".join(f"d.{o}" for o in outputs) + "\n")


def set_time(path, stamp):
    os.utime(path, (stamp, stamp))


BASE = 1577836800  # 2020-01-01


def patterns(sources, programs, rnd):
    """Rows: a name and a function that lays out the files in the design
    directory (all times in the past, so a program's run makes newer files)."""
    outputs = [o for _, _, outs in programs for o in outs]
    order = {o: i for i, _, outs in programs for o in outs}

    def built(d):
        for s in sources:
            set_time(os.path.join(d, f"d.{s}"), BASE)
        for o in outputs:
            p = os.path.join(d, f"d.{o}")
            open(p, "w").close()
            set_time(p, BASE + 60 * order[o])

    def nothing(d):
        for s in sources:
            set_time(os.path.join(d, f"d.{s}"), BASE)
        for o in outputs:
            p = os.path.join(d, f"d.{o}")
            if os.path.exists(p):
                os.remove(p)

    def newer_source(d):
        built(d)
        set_time(os.path.join(d, f"d.{rnd.choice(sources)}"), BASE + 86400)

    def newer_output(d):
        built(d)
        set_time(os.path.join(d, f"d.{rnd.choice(outputs)}"), BASE + 86400)

    def removed_output(d):
        built(d)
        os.remove(os.path.join(d, f"d.{rnd.choice(outputs)}"))

    def old_output(d):
        built(d)
        set_time(os.path.join(d, f"d.{rnd.choice(outputs)}"), BASE - 86400)

    def equal_times(d):
        built(d)
        for o in outputs:
            set_time(os.path.join(d, f"d.{o}"), BASE)

    return [("nothing built", nothing), ("all up to date", built), ("a newer source", newer_source),
            ("a newer output", newer_output), ("a missing output", removed_output),
            ("an output older than its inputs", old_output), ("equal times", equal_times),
            ("a newer source again", newer_source), ("a missing output again", removed_output)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cadenzo")
    ap.add_argument("launcher_dir")
    ap.add_argument("--programs", type=int, default=50)
    ap.add_argument("--seed", type=int, default=83)
    args = ap.parse_args()
    sources, programs = graph(args.programs, args.seed)
    producer = {o: i for i, _, outs in programs for o in outs}
    inputs_of = {i: ins for i, ins, _ in programs}
    failures = 0
    with tempfile.TemporaryDirectory() as top:
        icdir = os.path.join(top, "icdir")
        os.makedirs(os.path.join(icdir, "bin"))
        os.makedirs(os.path.join(icdir, "flows", "std"))
        os.symlink("std", os.path.join(icdir, "flows", "flow"))
        shutil.copy(os.path.join(args.launcher_dir, "kelvor"), os.path.join(icdir, "bin"))
        for i, _, _ in programs:
            stub = os.path.join(icdir, "bin", f"p{i}")
            with open(stub, "w") as f:
                f.write('#!/bin/sh\nfor f; do : > "$f"; done\n')
            os.chmod(stub, 0o755)
        write_flow(os.path.join(icdir, "flows", "std", "standard.flow"), programs)
        d = os.path.join(top, "d")
        os.makedirs(d)
        write_makefile(os.path.join(d, "Makefile"), programs)
        for name in ("d.lib", "d.ckt", "d.stat"):
            with open(os.path.join(d, name), "w") as f:
                f.write("num_stdcells:1\nnum_macros:0\n" if name == "d.stat" else "x\n")
        for s in sources:
            open(os.path.join(d, f"d.{s}"), "w").close()
        rnd = random.Random(args.seed + 1)
        env = dict(os.environ, ICDIR=icdir)
        for name, lay_out in patterns(sources, programs, rnd):
            lay_out(d)
            copy = os.path.join(top, "make")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(d, copy)
            made = subprocess.run(["make", "-s"], cwd=copy, capture_output=True, text=True)
            expected = re.findall(r"^run p(\d+)$", made.stdout, re.M)
            log = os.path.join(d, "d.log")
            if os.path.exists(log):
                os.remove(log)
            run = subprocess.run([args.cadenzo, "-n", "d"], cwd=d, env=env, capture_output=True, text=True)
            with open(log) as f:
                ran = re.findall(r":p(\d+) started pid", f.read())
            problems = []
            if run.returncode != 0:
                problems.append(f"cadenzo exited {run.returncode}: {run.stderr}")
            if sorted(map(int, ran)) != sorted(map(int, expected)):
                problems.append(f"cadenzo ran {ran}, make ran {expected}")
            # Every program runs after the programs that made its inputs.
            position = {int(p): k for k, p in enumerate(ran)}
            for p in position:
                for x in inputs_of[p]:
                    q = producer.get(x)
                    if q in position and position[q] > position[p]:
                        problems.append(f"p{p} ran before p{q}, which makes its input {x}")
            print(f"{name}: {len(ran)} programs run" + ("" if not problems else " -- " + "; ".join(problems)))
            failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
