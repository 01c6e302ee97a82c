// Rectangles back into outline polygons.  One sweep up the rectangles'
// y coordinates gives, per band between two of them, the covered runs of x;
// runs that share a piece of edge are joined into regions; each region's
// boundary edges, directed with the inside on their right, are traced into
// loops.  Work and memory follow the runs, not the product of the distinct
// coordinates, so a long staircase stays cheap.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

#include "ybuster.h"
#include "ygeometry.h"
#include "ymalloc.h"

struct YUNBUST {
  std::vector<YRECT> rects;
  std::vector<YGEOM_OBJ *> out;
  size_t next = 0;
  bool fresh = false;  // out matches rects
};

namespace {

YGEOM_OBJ *new_outline(const std::vector<YPOINT> &pts, const std::vector<YRECT> &rects, int id) {
  auto *o = YCALLOC(1, YGEOM_OBJ);
  o->n = static_cast<int>(pts.size());
  o->x = YVECTOR_MALLOC(1, std::max(o->n, 1), double);
  o->y = YVECTOR_MALLOC(1, std::max(o->n, 1), double);
  for (int i = 0; i < o->n; i++) o->x[i + 1] = pts[i].x, o->y[i + 1] = pts[i].y;
  o->id = id;
  o->kind = YGEOM_POLYGON;
  o->nrects = static_cast<int>(rects.size());
  o->rects = YMALLOC(std::max(o->nrects, 1), YRECT);
  std::copy(rects.begin(), rects.end(), o->rects);
  return o;
}

void free_outline(YGEOM_OBJ *o) {
  YVECTOR_FREE(o->x, 1);
  YVECTOR_FREE(o->y, 1);
  Ymalloc_free(o->rects);
  Ymalloc_free(o);
}

// A covered run of x in band `band` (between ys[band] and ys[band + 1]);
// `rect` is one of the rectangles it is made of.
struct Run {
  long band;
  double x1, x2;
  int rect;
};

struct Sets {
  std::vector<int> up;
  explicit Sets(int n) : up(n) { std::iota(up.begin(), up.end(), 0); }
  int find(int i) {
    while (up[i] != i) i = up[i] = up[up[i]];
    return i;
  }
  void join(int a, int b) { up[find(a)] = find(b); }
};

// The covered runs of every band, bands upward and runs left to right;
// rectangles of one run, and runs of neighbouring bands that share a piece
// of edge, are joined in `sets`.
std::vector<Run> band_runs(const std::vector<YRECT> &r, const std::vector<double> &ys, Sets &sets) {
  int n = static_cast<int>(r.size());
  std::vector<int> by_start(n), by_end(n);
  std::iota(by_start.begin(), by_start.end(), 0);
  by_end = by_start;
  std::sort(by_start.begin(), by_start.end(), [&](int a, int b) { return r[a].y1 < r[b].y1; });
  std::sort(by_end.begin(), by_end.end(), [&](int a, int b) { return r[a].y2 < r[b].y2; });
  std::set<std::pair<double, int>> active;  // (x1, rectangle)
  std::vector<Run> runs;
  size_t s = 0, e = 0, below = 0;  // below: the first run of the band under this one
  for (long band = 0; band + 1 < static_cast<long>(ys.size()); band++) {
    double y = ys[band];
    for (; e < by_end.size() && r[by_end[e]].y2 <= y; e++) active.erase({r[by_end[e]].x1, by_end[e]});
    for (; s < by_start.size() && r[by_start[s]].y1 <= y; s++) active.insert({r[by_start[s]].x1, by_start[s]});
    size_t first = runs.size();
    for (auto [x1, i] : active)
      if (runs.size() > first && x1 <= runs.back().x2) {
        runs.back().x2 = std::max(runs.back().x2, r[i].x2);
        sets.join(i, runs.back().rect);
      } else {
        runs.push_back({band, x1, r[i].x2, i});
      }
    if (below < first && runs[below].band == band - 1)
      for (size_t a = below, b = first; a < first && b < runs.size();) {
        if (std::min(runs[a].x2, runs[b].x2) > std::max(runs[a].x1, runs[b].x1)) sets.join(runs[a].rect, runs[b].rect);
        runs[a].x2 < runs[b].x2 ? a++ : b++;
      }
    below = first;
  }
  return runs;
}

constexpr int kNorth = 0, kEast = 1, kSouth = 2, kWest = 3;

double signed_area(const std::vector<YPOINT> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const YPOINT &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// The directed boundary edges of one region: a vertex per corner point,
// ordered bottom to top and left to right, with its outgoing edge per
// direction.
struct Edges {
  std::map<std::pair<double, double>, int> ids;  // (y, x) -> vertex
  std::vector<YPOINT> at;
  std::vector<std::array<int, 4>> to;
  int vertex(double x, double y) {
    auto [it, added] = ids.try_emplace({y, x}, static_cast<int>(at.size()));
    if (added) at.push_back({x, y}), to.push_back({-1, -1, -1, -1});
    return it->second;
  }
  void add(double x1, double y1, double x2, double y2, int d) { to[vertex(x1, y1)][d] = vertex(x2, y2); }
};

// The horizontal edges at height y between the runs below and above it:
// the tops of what is covered below only (rightward), the bottoms of what
// is covered above only (leftward).
void horizontal_edges(Edges &g, double y, const Run *below, size_t nb, const Run *above, size_t na) {
  std::vector<double> cuts;
  for (size_t i = 0; i < nb; i++) cuts.push_back(below[i].x1), cuts.push_back(below[i].x2);
  for (size_t i = 0; i < na; i++) cuts.push_back(above[i].x1), cuts.push_back(above[i].x2);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  size_t b = 0, a = 0;
  int state = 0;  // 1 below only, 2 above only
  double from = 0;
  for (size_t k = 0; k + 1 <= cuts.size(); k++) {
    int now = 0;
    if (k + 1 < cuts.size()) {
      double mid = (cuts[k] + cuts[k + 1]) / 2;
      while (b < nb && below[b].x2 <= mid) b++;
      while (a < na && above[a].x2 <= mid) a++;
      bool in_b = b < nb && below[b].x1 < mid, in_a = a < na && above[a].x1 < mid;
      now = in_b == in_a ? 0 : in_b ? 1 : 2;
    }
    if (now == state) continue;
    if (state == 1) g.add(from, y, cuts[k], y, kEast);
    if (state == 2) g.add(cuts[k], y, from, y, kWest);
    state = now, from = cuts[k];
  }
}

// One region from its runs (bands upward): its outline first, then its
// holes.
void trace_region(const std::vector<Run> &runs, const std::vector<double> &ys, std::vector<YGEOM_OBJ *> &out) {
  Edges g;
  std::vector<size_t> band_start;  // where each band of the region starts in runs
  for (size_t i = 0; i < runs.size(); i++)
    if (!i || runs[i].band != runs[i - 1].band) band_start.push_back(i);
  band_start.push_back(runs.size());
  for (size_t k = 0; k + 1 < band_start.size(); k++) {
    const Run *here = &runs[band_start[k]];
    size_t n = band_start[k + 1] - band_start[k];
    long band = here->band;
    for (size_t i = 0; i < n; i++) {
      g.add(here[i].x1, ys[band], here[i].x1, ys[band + 1], kNorth);
      g.add(here[i].x2, ys[band + 1], here[i].x2, ys[band], kSouth);
    }
    bool joined_below = k > 0 && runs[band_start[k - 1]].band == band - 1;
    const Run *prev = joined_below ? &runs[band_start[k - 1]] : nullptr;
    horizontal_edges(g, ys[band], prev, joined_below ? band_start[k] - band_start[k - 1] : 0, here, n);
    bool joined_above = k + 2 < band_start.size() && runs[band_start[k + 1]].band == band + 1;
    if (!joined_above) horizontal_edges(g, ys[band + 1], here, n, nullptr, 0);
  }
  // Loops: at a vertex where two parts meet at a corner only, turning right
  // keeps them apart.
  std::vector<std::vector<YPOINT>> holes;
  std::vector<YPOINT> outline;
  for (auto &[key, v0] : g.ids)
    for (;;) {
      int d0 = 0;
      while (d0 < 4 && g.to[v0][d0] < 0) d0++;
      if (d0 == 4) break;
      int d = d0, v = g.to[v0][d0];
      g.to[v0][d0] = -1;
      std::vector<YPOINT> loop;
      for (;;) {
        int nd = -1;
        for (int t : {(d + 1) % 4, d, (d + 3) % 4})
          if (g.to[v][t] >= 0 || (v == v0 && t == d0)) {
            nd = t;
            break;
          }
        if (nd != d) loop.push_back(g.at[v]);
        if (nd < 0 || (v == v0 && nd == d0)) break;
        int next = g.to[v][nd];
        g.to[v][nd] = -1;
        v = next, d = nd;
      }
      auto first = std::min_element(loop.begin(), loop.end(), [](const YPOINT &a, const YPOINT &b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
      });
      std::rotate(loop.begin(), first, loop.end());
      if (signed_area(loop) < 0)
        outline = loop;
      else
        holes.push_back(loop);
    }
  // The region's rectangles: equal runs of neighbouring bands joined.
  std::vector<YRECT> rects;
  std::map<std::pair<double, double>, long> open;  // run -> first band
  auto close = [&](long band, const Run *keep, size_t n) {
    for (auto it = open.begin(); it != open.end();) {
      const Run *r = std::lower_bound(keep, keep + n, it->first.first, [](const Run &q, double x) { return q.x1 < x; });
      bool kept = r != keep + n && r->x1 == it->first.first && r->x2 == it->first.second;
      if (kept) {
        ++it;
      } else {
        rects.push_back({it->first.first, ys[it->second], it->first.second, ys[band]});
        it = open.erase(it);
      }
    }
  };
  long last = -2;
  for (size_t k = 0; k + 1 < band_start.size(); k++) {
    const Run *here = &runs[band_start[k]];
    size_t n = band_start[k + 1] - band_start[k];
    if (here->band != last + 1) close(last + 1, nullptr, 0);
    close(here->band, here, n);
    for (size_t i = 0; i < n; i++) open.try_emplace({here[i].x1, here[i].x2}, here->band);
    last = here->band;
  }
  close(last + 1, nullptr, 0);
  std::sort(rects.begin(), rects.end(), [](const YRECT &a, const YRECT &b) {
    return std::tie(a.y1, a.x1) < std::tie(b.y1, b.x1);
  });
  int id = static_cast<int>(out.size()) + 1;
  out.push_back(new_outline(outline, rects, id++));
  for (auto &h : holes) out.push_back(new_outline(h, {}, id++));
}

// The regions of the rectangles, in the order of their first rectangle.
void trace_all(const std::vector<YRECT> &r, std::vector<YGEOM_OBJ *> &out) {
  std::vector<double> ys;
  for (const YRECT &q : r) ys.push_back(q.y1), ys.push_back(q.y2);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Sets sets(static_cast<int>(r.size()));
  std::vector<Run> runs = band_runs(r, ys, sets);
  std::map<int, size_t> slot;  // region root -> region, in the order of first rectangles
  for (int i = 0; i < static_cast<int>(r.size()); i++) slot.try_emplace(sets.find(i), slot.size());
  std::vector<std::vector<Run>> regions(slot.size());
  for (const Run &run : runs) regions[slot[sets.find(run.rect)]].push_back(run);
  for (auto &region : regions) trace_region(region, ys, out);
}

}  // namespace

YUNBUST *Yunbust_init(int) { return new YUNBUST; }

void Yunbust_add_rect(YUNBUST *u, double x1, double y1, double x2, double y2) {
  if (!u) return;
  YRECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (!(r.x1 < r.x2 && r.y1 < r.y2)) return;  // no area (or NaN): nothing to join
  u->rects.push_back(r);
  u->fresh = false;
}

static void clear_out(YUNBUST *u) {
  for (YGEOM_OBJ *o : u->out) free_outline(o);
  u->out.clear();
}

YGEOM_OBJ *Yunbust_enum(YUNBUST *u, int start) {
  if (!u) return nullptr;
  if (start || !u->fresh) {
    if (!u->fresh) {
      clear_out(u);
      trace_all(u->rects, u->out);
      u->fresh = true;
    }
    u->next = 0;
  }
  return u->next < u->out.size() ? u->out[u->next++] : nullptr;
}

void Yunbust_free(YUNBUST *u) {
  if (!u) return;
  clear_out(u);
  delete u;
}
