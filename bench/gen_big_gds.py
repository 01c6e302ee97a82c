#!/usr/bin/env python3
"""Writes a large GDS2 stream for the stream benchmarks:

  gen_big_gds.py OUT [--mb SIZE]

Leaf cells of rectangles (on ten layers), two-point paths and a label
each; middle cells placing the leaves in arrays and rotated; one top cell
placing every middle cell.  The leaves fill the stream up to about SIZE
megabytes (default 1000); they take their shapes from a few variants, so
that the stream is made in seconds."""
import argparse
import struct

p = argparse.ArgumentParser()
p.add_argument("out")
p.add_argument("--mb", type=float, default=1000)
args = p.parse_args()

RECTS = 20000  # rectangles per leaf cell


def rec(kind, dtype, data=b""):
    return struct.pack(">HBB", len(data) + 4, kind, dtype) + data


def name(kind, text):
    b = text.encode()
    if len(b) % 2:
        b += b"\0"
    return rec(kind, 6, b)


date = struct.pack(">12H", 124, 1, 2, 3, 4, 5, 124, 1, 2, 3, 4, 5)
units = bytes([0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x53])

def rectangles(variant):
    out = bytearray()
    for k in range(RECTS):
        x = (k % 200) * 400 + variant
        y = (k // 200) * 400
        w = 100 + k % 150
        out += struct.pack(">HBBHBBHHBBHHBB10iHBB", 4, 8, 0, 6, 13, 2, k % 10 + 1, 6, 14, 2, variant % 4,
                           44, 16, 3, x, y, x + w, y, x + w, y + 200, x, y + 200, x, y, 4, 17, 0)
    return bytes(out)


VARIANTS = [rectangles(v) for v in range(4)]
PATHS = (rec(9, 0) + rec(13, 2, struct.pack(">H", 11)) + rec(14, 2, struct.pack(">H", 0)) +
         rec(33, 2, struct.pack(">H", 2)) + rec(15, 3, struct.pack(">i", 50)) +
         rec(16, 3, struct.pack(">4i", 0, -500, 80000, -500)) + rec(17, 0)) * 50


def leaf(index):
    text = (rec(12, 0) + rec(13, 2, struct.pack(">H", 63)) + rec(22, 2, struct.pack(">H", 0)) +
            rec(16, 3, struct.pack(">2i", 10, 10)) + name(25, "leaf %d" % index) + rec(17, 0))
    return rec(5, 2, date) + name(6, "leaf%d" % index) + VARIANTS[index % 4] + PATHS + text + rec(7, 0)


def sref(cell, strans, angle, x, y):
    out = rec(10, 0) + name(18, cell) + rec(26, 1, struct.pack(">H", strans))
    if angle:
        out += rec(28, 5, angle)
    return out + rec(16, 3, struct.pack(">2i", x, y)) + rec(17, 0)


def aref(cell, cols, rows, x, y, dx, dy):
    return (rec(11, 0) + name(18, cell) + rec(26, 1, struct.pack(">H", 0)) +
            rec(19, 2, struct.pack(">2H", cols, rows)) +
            rec(16, 3, struct.pack(">6i", x, y, x + cols * dx, y, x, y + rows * dy)) + rec(17, 0))


angle90 = bytes([0x42, 0x5A, 0, 0, 0, 0, 0, 0])
with open(args.out, "wb") as f:
    f.write(rec(0, 2, struct.pack(">H", 600)) + rec(1, 2, date) + name(2, "big") + rec(3, 5, units))
    size = f.tell()
    leaves = 0
    while size < args.mb * 1e6:
        blob = leaf(leaves)
        f.write(blob)
        size += len(blob)
        leaves += 1
    mids = []
    for m in range(0, leaves, 8):
        body = b"".join(aref("leaf%d" % k, 3, 2, 0, (k - m) * 200000, 90000, 90000) +
                        sref("leaf%d" % k, 0x8000, angle90, 300000, (k - m) * 100000)
                        for k in range(m, min(m + 8, leaves)))
        f.write(rec(5, 2, date) + name(6, "mid%d" % m) + body + rec(7, 0))
        mids.append("mid%d" % m)
    top = b"".join(sref(n, 0, None, 0, i * 2000000) for i, n in enumerate(mids))
    f.write(rec(5, 2, date) + name(6, "top") + top + rec(7, 0) + rec(4, 0))
print(leaves, "leaf cells", len(mids), "middle cells")
