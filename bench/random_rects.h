// The random rectangle set of the tile plane benchmarks and the dump their
// outside checks against KLayout read.
#pragma once
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ymalloc.h"
#include "ytile.h"

// `count` overlapping rectangles with sides of 1..1000 in [0, 10^6)^2.
inline std::vector<YRECT> random_rects(int count) {
  Ymalloc_quiet(1);  // no heap status lines between the figures
  constexpr int kSpan = 1000000, kMaxSide = 1000;
  std::mt19937_64 rng(20261215);
  std::uniform_int_distribution<int> pos(0, kSpan - kMaxSide - 1), side(1, kMaxSide);
  std::vector<YRECT> out(count);
  for (YRECT &r : out) {
    r.x1 = pos(rng), r.y1 = pos(rng);
    r.x2 = r.x1 + side(rng), r.y2 = r.y1 + side(rng);
  }
  return out;
}

// Writes <dir>/rects.txt (x1 y1 x2 y2 a line) and <dir>/plane.txt: the
// plane's merged area and solid tile count, then `extra` when given.
inline void dump_rects_and_plane(const std::string &dir, const std::vector<YRECT> &rects, YTILEPLANE *plane,
                                 const std::string &extra = "") {
  if (FILE *f = std::fopen((dir + "/rects.txt").c_str(), "w")) {
    for (const YRECT &r : rects) std::fprintf(f, "%.0f %.0f %.0f %.0f\n", r.x1, r.y1, r.x2, r.y2);
    std::fclose(f);
  }
  YRECT all = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX}, r;
  double area = 0;
  long solid = 0;
  for (YTILE *t = _Ytile_enumerate(plane, &all, nullptr); t; t = _Ytile_enumerate(plane, &all, t))
    if (t->data) {
      Ytile_rect(t, &r);
      area += (r.x2 - r.x1) * (r.y2 - r.y1);
      solid++;
    }
  if (FILE *f = std::fopen((dir + "/plane.txt").c_str(), "w")) {
    std::fprintf(f, "%.0f %ld%s%s\n", area, solid, extra.empty() ? "" : " ", extra.c_str());
    std::fclose(f);
  }
}
