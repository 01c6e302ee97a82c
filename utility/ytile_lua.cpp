// Largest uniform areas around a tile: the uniform tiles near it are laid
// on the grid of their own edges, and every band of rows through the tile
// is widened as far as the grid allows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ytile.h"

namespace {

inline double RIGHT(const YTILE *t) { return t->tr->x; }
inline double TOP(const YTILE *t) { return t->rt->y; }

struct Walk {
  std::vector<YRECT> found;
  size_t next = 0;
};

bool uniform(YTILE *start, YTILE *t, YTILE_UNIFORM compare) {
  return t == start || t->data == start->data || (compare && compare(start->data, t->data) == 1);
}

bool overlaps(YTILE *t, const YRECT &b) {
  return t->x < b.x2 && RIGHT(t) > b.x1 && t->y < b.y2 && TOP(t) > b.y1;
}

// A bit of the tiles' mark word that only this walk sets, and clears again
// before it returns: the plane does not change meanwhile.
constexpr unsigned kSeen = 1u << 31;

// The tiles with a positive overlap with b (inside the plane), found from t
// through the stitches of its sides.
void tiles_in(YTILE *t, const YRECT &b, std::vector<YTILE *> &out) {
  out.assign(1, t);
  t->mark |= kSeen;
  for (size_t i = 0; i < out.size(); i++) {
    YTILE *c = out[i], *n;
    auto visit = [&](YTILE *m) {
      if (!(m->mark & kSeen) && Ytile_in_plane(m) && overlaps(m, b)) {
        m->mark |= kSeen;
        out.push_back(m);
      }
    };
    for (n = c->rt;; n = n->bl) {  // above
      visit(n);
      if (n->x <= c->x) break;
    }
    for (n = c->tr;; n = n->lb) {  // right
      visit(n);
      if (n->y <= c->y) break;
    }
    for (n = c->lb; n->x < RIGHT(c); n = n->tr) visit(n);  // below
    for (n = c->bl; n->y < TOP(c); n = n->rt) visit(n);    // left
  }
  for (YTILE *m : out) m->mark &= ~kSeen;
}

// How far the uniform tiles reach from the tile's sides: down and up over
// its width, left and right over its height.  Every area lies in this box.
YRECT reach(YTILE *start, YTILE_UNIFORM compare) {
  YRECT r;
  Ytile_rect(start, &r);
  YTILE *t;
  // Each step passes the nearest tile edge of the line just outside, while
  // all tiles on that line are uniform.
  double lo = r.y1, hi = r.y2, le = r.x1, ri = r.x2;
  // Each line's walk starts from the first tile of the line before.
  YTILE *first = start;
  for (bool go = true; go && lo > -YTILE_MAX;) {
    double next = -INFINITY;
    for (t = first = Ytile_goto_point(first, r.x1, std::nextafter(lo, -INFINITY));;
         t = Ytile_goto_point(t, RIGHT(t), t->y)) {
      if (!uniform(start, t, compare)) go = false;
      next = std::max(next, t->y);
      if (RIGHT(t) >= r.x2) break;
    }
    if (go) lo = next;
  }
  first = start;
  for (bool go = true; go && hi < YTILE_MAX;) {
    double next = INFINITY;
    for (t = first = Ytile_goto_point(first, r.x1, hi);; t = Ytile_goto_point(t, RIGHT(t), hi)) {
      if (!uniform(start, t, compare)) go = false;
      next = std::min(next, TOP(t));
      if (RIGHT(t) >= r.x2) break;
    }
    if (go) hi = next;
  }
  first = start;
  for (bool go = true; go && le > -YTILE_MAX;) {
    double next = -INFINITY;
    for (t = first = Ytile_goto_point(first, std::nextafter(le, -INFINITY), std::nextafter(r.y2, -INFINITY));;
         t = Ytile_goto_point(t, std::nextafter(le, -INFINITY), std::nextafter(t->y, -INFINITY))) {
      if (!uniform(start, t, compare)) go = false;
      next = std::max(next, t->x);
      if (t->y <= r.y1) break;
    }
    if (go) le = next;
  }
  first = start;
  for (bool go = true; go && ri < YTILE_MAX;) {
    double next = INFINITY;
    for (t = first = Ytile_goto_point(first, ri, std::nextafter(r.y2, -INFINITY));;
         t = Ytile_goto_point(t, ri, std::nextafter(t->y, -INFINITY))) {
      if (!uniform(start, t, compare)) go = false;
      next = std::min(next, RIGHT(t));
      if (t->y <= r.y1) break;
    }
    if (go) ri = next;
  }
  return {le, lo, ri, hi};
}

void find_areas(YTILE *start, YTILE_UNIFORM compare, const YRECT *area, std::vector<YRECT> &out) {
  YRECT r, box = reach(start, compare);
  Ytile_rect(start, &r);
  // Scratch kept from call to call: most walks are small and many.
  static std::vector<YTILE *> ts;
  static std::vector<double> xs, ys;
  static std::vector<char> ok;
  tiles_in(start, box, ts);
  xs.assign({box.x1, box.x2});
  ys.assign({box.y1, box.y2});
  for (YTILE *t : ts) {
    for (double x : {t->x, RIGHT(t)})
      if (x > box.x1 && x < box.x2) xs.push_back(x);
    for (double y : {t->y, TOP(t)})
      if (y > box.y1 && y < box.y2) ys.push_back(y);
  }
  for (auto *v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  long nx = static_cast<long>(xs.size()) - 1, ny = static_cast<long>(ys.size()) - 1;
  ok.assign(nx * ny, 0);  // cell (i, j) lies in a uniform tile
  for (YTILE *t : ts) {
    if (!uniform(start, t, compare)) continue;
    long i1 = std::lower_bound(xs.begin(), xs.end(), std::max(t->x, box.x1)) - xs.begin();
    long i2 = std::lower_bound(xs.begin(), xs.end(), std::min(RIGHT(t), box.x2)) - xs.begin();
    long j1 = std::lower_bound(ys.begin(), ys.end(), std::max(t->y, box.y1)) - ys.begin();
    long j2 = std::lower_bound(ys.begin(), ys.end(), std::min(TOP(t), box.y2)) - ys.begin();
    for (long j = j1; j < j2; j++)
      for (long i = i1; i < i2; i++) ok[j * nx + i] = 1;
  }
  long ti1 = std::lower_bound(xs.begin(), xs.end(), r.x1) - xs.begin(), ti2 = std::lower_bound(xs.begin(), xs.end(), r.x2) - xs.begin();
  long tj1 = std::lower_bound(ys.begin(), ys.end(), r.y1) - ys.begin(), tj2 = std::lower_bound(ys.begin(), ys.end(), r.y2) - ys.begin();
  auto row_ok = [&](long j, long i1, long i2) {
    for (long i = i1; i < i2; i++)
      if (!ok[j * nx + i]) return false;
    return true;
  };
  auto col_ok = [&](long i, long j1, long j2) {
    for (long j = j1; j < j2; j++)
      if (!ok[j * nx + i]) return false;
    return true;
  };
  for (long j1 = tj1; j1 >= 0 && (j1 == tj1 || row_ok(j1, ti1, ti2)); j1--)
    for (long j2 = tj2; j2 <= ny && (j2 == tj2 || row_ok(j2 - 1, ti1, ti2)); j2++) {
      long i1 = ti1, i2 = ti2;
      while (i1 > 0 && col_ok(i1 - 1, j1, j2)) i1--;
      while (i2 < nx && col_ok(i2, j1, j2)) i2++;
      bool down = j1 > 0 && row_ok(j1 - 1, i1, i2), up = j2 < ny && row_ok(j2, i1, i2);
      if (down || up) continue;
      YRECT a = {xs[i1], ys[j1], xs[i2], ys[j2]};
      if (area && !(a.x1 < area->x2 && area->x1 < a.x2 && a.y1 < area->y2 && area->y1 < a.y2)) continue;
      out.push_back(a);
    }
  std::sort(out.begin(), out.end(), [](const YRECT &a, const YRECT &b) {
    return a.y1 < b.y1 || (a.y1 == b.y1 && a.y2 < b.y2);
  });
}

YRECT *next_area(YTILE *tile, YRECT *out, YRECT *previous, YTILE_LUASTATE *state, const YRECT *area,
                 YTILE_UNIFORM compare) {
  if (!tile || !out || !state) return nullptr;
  auto *w = static_cast<Walk *>(state->work);
  if (!previous || !w) {
    delete w;
    state->work = w = new Walk;
    find_areas(tile, compare, area, w->found);
  }
  if (w->next >= w->found.size()) {
    delete w;
    state->work = nullptr;
    return nullptr;
  }
  *out = w->found[w->next++];
  return out;
}

}  // namespace

YRECT *Ytile_LUA_enum(YTILE *tile, YRECT *out, YRECT *previous, YTILE_LUASTATE *state, void *,
                      YTILE_UNIFORM compare) {
  return next_area(tile, out, previous, state, nullptr, compare);
}

YRECT *Ytile_LUA_enum_overlapping(YTILE *tile, YRECT *out, YRECT *previous, YTILE_LUASTATE *state, YRECT *area,
                                  YTILE_UNIFORM compare) {
  return area ? next_area(tile, out, previous, state, area, compare) : nullptr;
}
