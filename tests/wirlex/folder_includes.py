#!/usr/bin/env python3
"""The router's folders stay layered.

Reads the `#include "..."` lines of every source of the router (one folder
per area, plus main.cpp) and fails when

  - a folder includes a folder that includes it back, directly or through
    others (the cycle is printed), or
  - the design input's header is included from anywhere but the driver and
    main.cpp.

Usage: folder_includes.py <router source dir>
       folder_includes.py --self-test   (the check rejects both faults)
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
INPUT = "input"
INPUT_USERS = {"driver", INPUT}


def sources(root):
    """(folder, path) of every source; main.cpp has the folder None."""
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if os.path.isdir(path):
            for f in sorted(os.listdir(path)):
                if f.endswith((".h", ".cpp")):
                    yield name, os.path.join(path, f)
        elif name.endswith((".h", ".cpp")):
            yield None, path


def folder_of_headers(root):
    owner = {}
    for folder, path in sources(root):
        if folder and path.endswith(".h"):
            owner[os.path.basename(path)] = folder
    return owner


def include_edges(root):
    """{(from folder, to folder): [file, ...]} for includes across folders."""
    owner = folder_of_headers(root)
    edges = {}
    for folder, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = owner.get(os.path.basename(name))
            if target and target != folder:
                edges.setdefault((folder, target), []).append(os.path.relpath(path, root))
    return edges


def find_cycle(edges):
    """One folder cycle as a list of folders (first repeated last), or None."""
    graph = {}
    for a, b in edges:
        if a is not None:
            graph.setdefault(a, set()).add(b)
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if not state.get(nxt):
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if not state.get(node):
            found = visit(node)
            if found:
                return found
    return None


def problems(root):
    edges = include_edges(root)
    found = []
    for (a, b), files in sorted(edges.items(), key=lambda e: (str(e[0][0]), e[0][1])):
        if b == INPUT and a is not None and a not in INPUT_USERS:
            found.append("%s/ includes the design input (%s)" % (a, ", ".join(files)))
    cycle = find_cycle(edges)
    if cycle:
        steps = []
        for a, b in zip(cycle, cycle[1:]):
            steps.append("%s -> %s (%s)" % (a, b, edges[(a, b)][0]))
        found.append("folder include cycle: " + "; ".join(steps))
    return found


def self_test():
    def tree(files):
        root = tempfile.mkdtemp()
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)) or root, exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        return root

    layered = {"records/records.h": "", "planes/planes.h": '#include "records.h"\n',
               "input/input.h": '#include "planes.h"\n', "driver/driver.h": '#include "input.h"\n',
               "main.cpp": '#include "input.h"\n#include "driver.h"\n'}
    cycle = dict(layered, **{"records/records.cpp": '#include "records.h"\n# include "planes.h"\n'})
    upward = dict(layered, **{"planes/tile.cpp": '#include "input.h"\n'})
    ok = not problems(tree(layered))
    ok = ok and any("cycle" in p for p in problems(tree(cycle)))
    ok = ok and any("planes/ includes the design input" in p for p in problems(tree(upward)))
    print("self-test " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(argv[1])
    for p in found:
        print(p)
    if not found:
        print("the router's folders are layered")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
