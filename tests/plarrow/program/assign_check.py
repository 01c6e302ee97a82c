#!/usr/bin/env python3
"""Every slice the feedthrough assignment dumped ("slice rows cols total",
then the cost rows) is solved again with scipy; the totals must agree."""
import sys

import numpy as np
from scipy.optimize import linear_sum_assignment

slices = bad = 0
with open(sys.argv[1]) as f:
    lines = f.read().splitlines()
i = 0
while i < len(lines):
    _, rows, cols, total = lines[i].split()
    rows, cols, total = int(rows), int(cols), float(total)
    m = np.array([[float(v) for v in lines[i + 1 + k].split()] for k in range(rows)])
    r, c = linear_sum_assignment(m)
    slices += 1
    if abs(m[r, c].sum() - total) > 1e-6 * max(1.0, abs(total)):
        bad += 1
        print(f"slice {slices}: ours {total} scipy {m[r, c].sum()}")
    i += 1 + rows
print(f"slices {slices} mismatch {bad}")
sys.exit(1 if bad or not slices else 0)
