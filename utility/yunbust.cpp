// Rectangles back into outline polygons: the regions are found first, then
// each region is laid on the grid of its own rectangles' coordinates, its
// boundary edges are directed with the inside on their right and traced
// into loops.
#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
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

// Rectangles that overlap or share a piece of edge, grouped (union-find);
// groups in the order of their first rectangle.
std::vector<std::vector<int>> regions(const std::vector<YRECT> &r) {
  int n = static_cast<int>(r.size());
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  auto find = [&](int i) {
    while (up[i] != i) i = up[i] = up[up[i]];
    return i;
  };
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return r[a].x1 < r[b].x1; });
  for (int a = 0; a < n; a++)
    for (int b = a + 1; b < n && r[order[b]].x1 <= r[order[a]].x2; b++) {
      const YRECT &p = r[order[a]], &q = r[order[b]];
      double ox = std::min(p.x2, q.x2) - std::max(p.x1, q.x1), oy = std::min(p.y2, q.y2) - std::max(p.y1, q.y1);
      if ((ox > 0 && oy >= 0) || (ox >= 0 && oy > 0)) up[find(order[a])] = find(order[b]);
    }
  std::vector<std::vector<int>> groups;
  std::map<int, size_t> slot;
  for (int i = 0; i < n; i++) {
    auto [it, added] = slot.try_emplace(find(i), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

constexpr int kDi[4] = {0, 1, 0, -1}, kDj[4] = {1, 0, -1, 0};  // up, right, down, left

double signed_area(const std::vector<YPOINT> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const YPOINT &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// One region: its outline first, then its holes.
void trace_region(const std::vector<YRECT> &all, const std::vector<int> &members, std::vector<YGEOM_OBJ *> &out) {
  std::vector<double> xs, ys;
  for (int m : members) xs.push_back(all[m].x1), xs.push_back(all[m].x2), ys.push_back(all[m].y1), ys.push_back(all[m].y2);
  for (auto *v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  long nx = static_cast<long>(xs.size()) - 1, ny = static_cast<long>(ys.size()) - 1;
  auto at = [](const std::vector<double> &v, double c) { return std::lower_bound(v.begin(), v.end(), c) - v.begin(); };
  // Coverage by a summed difference grid over (nx + 1) x (ny + 1).
  std::vector<int> cover((nx + 1) * (ny + 1), 0);
  for (int m : members) {
    long i1 = at(xs, all[m].x1), i2 = at(xs, all[m].x2), j1 = at(ys, all[m].y1), j2 = at(ys, all[m].y2);
    cover[j1 * (nx + 1) + i1]++, cover[j1 * (nx + 1) + i2]--, cover[j2 * (nx + 1) + i1]--, cover[j2 * (nx + 1) + i2]++;
  }
  for (long j = 0; j <= ny; j++)
    for (long i = 0; i <= nx; i++) {
      int &c = cover[j * (nx + 1) + i];
      if (i) c += cover[j * (nx + 1) + i - 1];
      if (j) c += cover[(j - 1) * (nx + 1) + i];
      if (i && j) c -= cover[(j - 1) * (nx + 1) + i - 1];
    }
  auto in = [&](long i, long j) { return i >= 0 && j >= 0 && i < nx && j < ny && cover[j * (nx + 1) + i] > 0; };
  // Directed boundary edges, as direction bits on their start vertex.
  std::vector<uint8_t> edges((nx + 1) * (ny + 1), 0);
  auto vtx = [&](long i, long j) { return j * (nx + 1) + i; };
  for (long j = 0; j < ny; j++)
    for (long i = 0; i < nx; i++) {
      if (!in(i, j)) continue;
      if (!in(i - 1, j)) edges[vtx(i, j)] |= 1;          // left side, up
      if (!in(i, j + 1)) edges[vtx(i, j + 1)] |= 2;      // top, right
      if (!in(i + 1, j)) edges[vtx(i + 1, j + 1)] |= 4;  // right side, down
      if (!in(i, j - 1)) edges[vtx(i + 1, j)] |= 8;      // bottom, left
    }
  // Loops: at a vertex where two cells meet at a corner only, turning right
  // keeps them apart.
  std::vector<std::vector<YPOINT>> holes;
  std::vector<YPOINT> outline;
  for (long v0 = 0; v0 < static_cast<long>(edges.size()); v0++)
    while (edges[v0]) {
      int d0 = __builtin_ctz(edges[v0]), d = d0;
      edges[v0] &= static_cast<uint8_t>(~(1 << d0));
      std::vector<YPOINT> loop;
      long v = v0;
      for (;;) {
        v += kDi[d] + kDj[d] * (nx + 1);
        int cand = edges[v] | (v == v0 ? 1 << d0 : 0), nd = -1;
        for (int t : {(d + 1) % 4, d, (d + 3) % 4})
          if (cand & (1 << t)) {
            nd = t;
            break;
          }
        if (nd != d) loop.push_back({xs[v % (nx + 1)], ys[v / (nx + 1)]});
        if (v == v0 && nd == d0) break;
        edges[v] &= static_cast<uint8_t>(~(1 << nd));
        d = nd;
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
  // The region's rectangles: runs of cells per row, equal runs of
  // consecutive rows joined.
  std::vector<YRECT> rects;
  std::map<std::pair<long, long>, long> open;  // run -> first row
  for (long j = 0; j <= ny; j++) {
    std::vector<std::pair<long, long>> runs;
    for (long i = 0; i < nx && j < ny; i++)
      if (in(i, j)) {
        long k = i;
        while (in(k + 1, j)) k++;
        runs.push_back({i, k + 1});
        i = k;
      }
    for (auto it = open.begin(); it != open.end();)
      if (!std::binary_search(runs.begin(), runs.end(), it->first)) {
        rects.push_back({xs[it->first.first], ys[it->second], xs[it->first.second], ys[j]});
        it = open.erase(it);
      } else {
        ++it;
      }
    for (auto &r : runs) open.try_emplace(r, j);
  }
  std::sort(rects.begin(), rects.end(), [](const YRECT &a, const YRECT &b) {
    return std::tie(a.y1, a.x1) < std::tie(b.y1, b.x1);
  });
  int id = static_cast<int>(out.size()) + 1;
  out.push_back(new_outline(outline, rects, id++));
  for (auto &h : holes) out.push_back(new_outline(h, {}, id++));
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
      for (auto &g : regions(u->rects)) trace_region(u->rects, g, u->out);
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
