#!/usr/bin/env python3
"""The constrained left-edge channel router as a reference: every net one
trunk over its span, tracks filled from the top, a net placed on the
current track only when its span is clear there and every net that must
lie above it (vertical constraints) is placed already.

  left_edge.py INSTANCE.chan   prints the tracks used, or "unsolved" when
                               the vertical constraints hold a cycle
"""
import sys

import channel_instances as ci


def left_edge(top, bottom):
    sp = {n: s for n, s in ci.spans(top, bottom).items() if s[1] > s[0]}
    above = {n: set() for n in sp}
    for a, b in ci.vertical_constraints(top, bottom):
        if a in sp and b in sp:
            above[b].add(a)
    todo = sorted(sp, key=lambda n: (sp[n][0], n))
    placed, tracks = set(), 0
    while todo:
        tracks += 1
        right, now = -1, []
        for n in todo:
            lo, hi = sp[n]
            if lo > right and above[n] <= placed:
                now.append(n)
                right = hi
        if not now:
            return None
        placed.update(now)
        todo = [n for n in todo if n not in placed]
    return tracks


def main():
    lines = open(sys.argv[1]).read().split("\n")
    top, bottom = [int(w) for w in lines[0].split()], [int(w) for w in lines[1].split()]
    t = left_edge(top, bottom)
    print("unsolved" if t is None else t)


if __name__ == "__main__":
    main()
