// Centerline paths: the maze search's path (stretches of free space with
// via nodes between layers) turned into segments with exact centre-line
// coordinates, lined up run by run so that few jogs remain, with vias where
// both layers allow them and every coordinate on the database grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "route.h"
#include "rules.h"
#include "yinterval.h"
#include "ymessage.h"

namespace {

constexpr double kTol = 0.00001;
constexpr double kNone = 8796093022208.0;  // 2^43: none found
constexpr int kMaxRuns = 199;
constexpr int kQueue = 5;

bool pin_seg(const ClSegment *s) { return (s->search_flags & TD_PIN) != 0; }
// Horizontal NO_JOG for the y pass, vertical for the x pass.
bool no_jog(const ClSegment *s, int axis) { return (s->search_flags & 0x8004) == (axis ? 0x8000 : 0x8004); }

double lo_of(const YRECT &r, int axis) { return axis ? r.y1 : r.x1; }
double hi_of(const YRECT &r, int axis) { return axis ? r.y2 : r.x2; }
double &start_of(ClSegment *s, int axis) { return axis ? s->y1 : s->x1; }
double &end_of(ClSegment *s, int axis) { return axis ? s->y2 : s->x2; }

ClSegment *copy_of(const ClSegment *s) {
  ClSegment *c = clseg_new();
  *c = *s;
  c->xtree = c->ytree = nullptr;
  c->next = c->prev = nullptr;
  return c;
}

void insert_after(ClSegment *at, ClSegment *c) {
  c->prev = at, c->next = at->next;
  if (at->next) at->next->prev = c;
  at->next = c;
}

int other_layer(const RouterVia *v, int layer) { return v ? (v->lower == layer ? v->upper : v->lower) : 0; }

// The allowed range of a segment on an axis: its area, or the allowed
// interval meeting it nearest the preferred coordinate.
void allowed(const ClSegment *s, int axis, double *lo, double *hi) {
  *lo = lo_of(s->area, axis), *hi = hi_of(s->area, axis);
  YINTERVAL *tree = axis ? s->ytree : s->xtree;
  if (!tree) return;
  double want = (s->prefer & (axis ? 0x08 : 0x04)) ? (axis ? s->y1 : s->x1) : (axis ? s->y2 : s->x2);
  double best = kNone, blo = 0, bhi = 0, a, b;
  for (void *d = Yinterval_intersects2(tree, *lo, *hi, 1, 0, &a, &b); d; d = Yinterval_intersects2(tree, *lo, *hi, 0, 0, &a, &b)) {
    double dist = want < a ? a - want : (want > b ? want - b : 0);
    if (dist < best) best = dist, blo = a, bhi = b;
  }
  if (best < kNone) *lo = std::max(*lo, blo), *hi = std::min(*hi, bhi);
}

struct Group {
  double lo, hi;
  ClSegment *first, *last;
  bool single;
  bool valued = false;
  double value = 0;
};

// A member's proposal inside the group's range [lo, hi].
void propose(const ClSegment *s, int axis, double lo, double hi, double *plo, double *phi) {
  const auto *n = static_cast<const ClPathNode *>(s->node);
  double nlo = n ? (axis ? n->ylo : n->xlo) : lo, nhi = n ? (axis ? n->yhi : n->xhi) : hi;
  double a = std::max(lo, nlo), b = std::min(hi, nhi);
  if (a <= b) {
    *plo = a, *phi = b;
  } else {
    *plo = *phi = std::fabs(lo - nhi) <= std::fabs(hi - nlo) ? lo : hi;
  }
}

void close_group(Group &g, int axis) {
  if (g.hi - g.lo < kTol) return;
  auto average = [&](const std::vector<const ClSegment *> &members, double lo, double hi, double *alo, double *ahi) {
    double sl = 0, sh = 0;
    for (const ClSegment *m : members) {
      double a, b;
      propose(m, axis, lo, hi, &a, &b);
      sl += a, sh += b;
    }
    *alo = sl / static_cast<double>(members.size()), *ahi = sh / static_cast<double>(members.size());
  };
  std::vector<const ClSegment *> members;
  for (const ClSegment *s = g.first; s; s = s->next) {
    members.push_back(s);
    if (s == g.last) break;
  }
  double alo, ahi;
  average(members, g.lo, g.hi, &alo, &ahi);
  if (ahi - alo > 2.0) {
    std::vector<const ClSegment *> sides;
    if (g.first->prev) sides.push_back(g.first->prev);
    if (g.last->next) sides.push_back(g.last->next);
    if (!sides.empty()) average(sides, alo, ahi, &alo, &ahi);
  }
  g.lo = alo, g.hi = ahi;
}

// The group queue of one pass: a ring of at most five entries.
struct GroupQueue {
  Group ring[kQueue];
  int head = 0, count = 0;
  void push(const Group &g) {
    if (!g.first || !g.last) Ymessage_print2(YMSG_ERROR, "clf_enqueue", "bogus segment.\n");
    ring[(head + count) % kQueue] = g;
    if (count < kQueue) count++;
    else head = (head + 1) % kQueue;
  }
  Group &at(int i) { return ring[(head + i) % kQueue]; }
  void pop() { head = (head + 1) % kQueue, count--; }
};

bool within(double v, double lo, double hi) { return v >= lo - kTol && v <= hi + kTol; }

void set_all(Group &g, int axis, double v, bool keep_first_start, ClSegment *run_first) {
  for (ClSegment *s = g.first; s; s = s->next) {
    if (!(s == g.first && keep_first_start && s != run_first)) start_of(s, axis) = v;
    end_of(s, axis) = v;
    if (s == g.last) break;
  }
}

void resolve(Group &g1, Group &g2, int axis, ClSegment *run_first) {
  double c1, c2;
  double clo = std::max(g1.lo, g2.lo), chi = std::min(g1.hi, g2.hi);
  if (clo <= chi) {
    c1 = c2 = (g1.valued && std::fabs(g1.value - chi) < std::fabs(g1.value - clo)) ? chi : clo;
  } else if (std::fabs(g1.lo - g2.hi) < std::fabs(g1.hi - g2.lo)) {
    c1 = g1.lo, c2 = g2.hi;
  } else {
    c1 = g1.hi, c2 = g2.lo;
  }
  ClSegment *l = g1.last, *f = g2.first;
  if (g1.single)
    end_of(g1.first, axis) = c1;
  else
    set_all(g1, axis, c1, true, run_first);
  g1.valued = true, g1.value = c1;
  if (within(c1, lo_of(f->area, axis), hi_of(f->area, axis))) {
    start_of(f, axis) = c1;
  } else {
    unsigned char high = axis ? 0x01 : 0x10, low = axis ? 0x04 : 0x40;
    double flo, fhi, llo, lhi;
    if (axis) {
      flo = f->area.y1, fhi = f->area.y2, llo = l->area.y1, lhi = l->area.y2;
    } else {
      allowed(f, axis, &flo, &fhi);
      allowed(l, axis, &llo, &lhi);
    }
    double v;
    if (f->touch & high) {
      v = fhi;
    } else if (f->touch & low) {
      v = flo;
    } else {
      double d = std::max(flo, llo), j = std::min(fhi, lhi);
      if (j == d || within(c2, d, j))
        v = j == d ? d : c2;
      else
        v = std::fabs(c2 - d) < std::fabs(c2 - j) ? d : j;
    }
    end_of(l, axis) = v, start_of(f, axis) = v;
  }
  end_of(f, axis) = c2;
  if (!g2.single)
    for (ClSegment *s = f->next; s && s->prev != g2.last; s = s->next) start_of(s, axis) = end_of(s, axis) = c2;
  g2.valued = true, g2.value = c2;
  if (g1.single || g2.single) return;
  if (within(start_of(f, axis), lo_of(l->area, axis), hi_of(l->area, axis)))
    end_of(l, axis) = start_of(f, axis);
  else if (within(end_of(l, axis), lo_of(f->area, axis), hi_of(f->area, axis)))
    start_of(f, axis) = end_of(l, axis);
  else
    end_of(l, axis) = start_of(f, axis);
}

// One axis of one run (first..last inclusive).
void run_pass(ClSegment *first, ClSegment *last, int axis) {
  GroupQueue queue;
  int groups = 0;
  Group lone{};
  auto enqueue = [&](Group g) {
    close_group(g, axis);
    lone = g;
    groups++;
    queue.push(g);
    while (queue.count >= 2) {
      resolve(queue.at(0), queue.at(1), axis, first);
      queue.pop();
    }
  };
  // A trailing stretch of pins and no-jog segments is a group of its own.
  ClSegment *walk_end = last, *trail = nullptr;
  if (pin_seg(last) && last != first && no_jog(last->prev, axis)) {
    trail = last;
    while (trail != first && (pin_seg(trail->prev) || no_jog(trail->prev, axis))) trail = trail->prev;
    walk_end = trail == first ? nullptr : trail->prev;
  }
  if (walk_end) {
    Group g{};
    g.first = g.last = first;
    allowed(first, axis, &g.lo, &g.hi);
    bool pin_run = pin_seg(first);
    for (ClSegment *s = first->next; s && s->prev != walk_end; s = s->next) {
      double lo, hi;
      allowed(s, axis, &lo, &hi);
      lo = std::max(lo, g.lo), hi = std::min(hi, g.hi);
      if (axis == 0 && g.first == g.last && (g.first->state & CL_VIA)) hi = lo - 1;
      unsigned char top = axis ? 0x10 : 0x40, touch_top = axis ? 0x01 : 0x10;
      unsigned char bottom = axis ? 0x20 : 0x80, touch_bottom = axis ? 0x04 : 0x40;
      bool touches = ((s->shape & top) && (s->touch & touch_top)) || ((s->shape & bottom) && (s->touch & touch_bottom));
      pin_run = pin_run && (no_jog(s, axis) || pin_seg(s));
      if (lo == hi && g.first == g.last && s->prev == g.first && touches) {
        Group point = g;
        point.lo = point.hi = lo;
        point.single = true;
        if (g.first == first) start_of(g.first, axis) = lo;
        enqueue(point);
        g = Group{};
        g.first = g.last = s;
        allowed(s, axis, &g.lo, &g.hi);
      } else if (hi - lo >= 0 || pin_run) {
        g.last = s, g.lo = lo, g.hi = hi;
      } else {
        enqueue(g);
        g = Group{};
        g.first = g.last = s;
        allowed(s, axis, &g.lo, &g.hi);
      }
    }
    enqueue(g);
  }
  if (trail) {
    Group g{};
    g.first = trail, g.last = last;
    allowed(trail, axis, &g.lo, &g.hi);
    for (ClSegment *s = trail->next; s && s->prev != last; s = s->next) {
      double lo, hi;
      allowed(s, axis, &lo, &hi);
      g.lo = std::max(g.lo, lo), g.hi = std::min(g.hi, hi);
    }
    enqueue(g);
  }
  if (groups == 1) {
    double v = zorvex_rint((lone.lo + lone.hi) / 2);
    for (ClSegment *s = first; s; s = s->next) {
      start_of(s, axis) = end_of(s, axis) = v;
      if (s == last) break;
    }
  }
}

// The kind of a neighbour for the L choice: 12 vertical, 3 horizontal, 0 other.
int kind_of(const ClSegment *s) {
  if (!s) return 0;
  int m = s->shape & 0xf;
  return m == 12 || m == 3 ? m : 0;
}
bool in(int m, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), m) != set.end(); }
long ylen(const ClSegment *s) { return s ? static_cast<long>(std::fabs(s->y2 - s->y1)) : 0; }
long xlen(const ClSegment *s) { return s ? static_cast<long>(std::fabs(s->x2 - s->x1)) : 0; }

}  // namespace

void clf_shape(ClSegment *s) {
  double dx = s->x2 - s->x1, dy = s->y2 - s->y1;
  if (std::fabs(dx) < kTol) {
    s->shape = static_cast<unsigned char>((s->shape & 0xf0) | 12);
    return;
  }
  if (std::fabs(dy) < kTol) {
    s->shape = static_cast<unsigned char>((s->shape & 0xf0) | 3);
    return;
  }
  ClSegment *prev = s->prev && s->prev->layer == s->layer ? s->prev : nullptr;
  ClSegment *next = s->next && s->next->layer == s->layer ? s->next : nullptr;
  int m = prev ? (prev->shape & 0xf) : 0, n = kind_of(next);
  int quadrant = (dx > 0 ? 0 : 2) + (dy > 0 ? 0 : 1);  // 0 up-up, 1 up-down, 2 down-up, 3 down-down
  static const int kDefault[4] = {6, 10, 10, 6}, kOther[4] = {9, 5, 5, 9};
  int d = kDefault[quadrant], o = kOther[quadrant], shape = d;
  if (s->search_flags & TD_NO_JOG) {
    bool horizontal = (s->search_flags & 0x8004) == 0x8000;
    bool first_rows = quadrant < 2;
    bool pick_default;
    if (s->next && pin_seg(s->next))
      pick_default = horizontal == first_rows;
    else if (s->prev && pin_seg(s->prev))
      pick_default = horizontal != first_rows;
    else
      pick_default = true;
    shape = pick_default ? d : o;
  } else {
    long py = ylen(prev), ny = ylen(next), px = xlen(prev), nx = xlen(next);
    switch (quadrant) {
      case 0:
        if (in(m, {9, 10, 12}) && n == 3) shape = 6;
        else if (in(m, {3, 6, 10}) && n == 12) shape = 9;
        else if (in(m, {9, 10, 12}) && n == 12) shape = (py == 0 || (py > 0 && py < ny)) ? 9 : 6;
        else if (in(m, {3, 6, 10}) && n == 3) shape = (nx > 0 && nx < px) ? 9 : px == 0 ? 6 : nx == 0 ? 9 : 6;
        break;
      case 1:
        if (in(m, {5, 6, 12}) && n == 3) shape = 10;
        else if (in(m, {3, 6, 10}) && n == 12) shape = 5;
        else if (in(m, {5, 6, 12}) && n == 12) shape = ((ny > 0 && ny < py) || py == 0) ? 5 : 10;
        else if (in(m, {3, 6, 10}) && n == 3) shape = (px > 0 && px < nx) ? 5 : px == 0 ? 10 : nx == 0 ? 5 : 10;
        break;
      case 2:
        if (in(m, {9, 10, 12}) && n == 3) shape = 5;
        else if (in(m, {3, 5, 9}) && n == 12) shape = 10;
        else if (in(m, {9, 10, 12}) && n == 12) shape = py == 0 ? 10 : ((py > 0 && py < ny) || ny == 0) ? 5 : 10;
        else if (in(m, {3, 5, 9}) && n == 3) shape = ((nx > 0 && nx < px) || px == 0) ? 5 : 10;
        break;
      default:
        if (in(m, {5, 6, 12}) && n == 3) shape = 9;
        else if (in(m, {3, 5, 9}) && n == 12) shape = 6;
        else if (in(m, {5, 6, 12}) && n == 12) shape = py == 0 ? 6 : ((py > 0 && py < ny) || ny == 0) ? 9 : 6;
        else if (in(m, {3, 5, 9}) && n == 3) shape = ((nx > 0 && nx < px) || px == 0) ? 9 : 6;
        break;
    }
  }
  s->shape = static_cast<unsigned char>((s->shape & 0xf0) | shape);
}

namespace {

// Touch flags: the sides of a segment's area that meet a neighbour's area on
// the same layer.
void touch_flags(ClSegment *s) {
  struct Side {
    double mine, theirs;
    unsigned char low, high, prev_bit, next_bit;
  };
  for (int which = 0; which < 2; which++) {
    const ClSegment *o = which ? s->next : s->prev;
    if (!o || o->layer != s->layer) continue;
    const Side sides[4] = {{s->area.x1, o->area.x2, 1, 0x80, 0x40, 0x80},
                           {s->area.x2, o->area.x1, 2, 0x40, 0x10, 0x20},
                           {s->area.y1, o->area.y2, 4, 0x20, 0x04, 0x08},
                           {s->area.y2, o->area.y1, 8, 0x10, 0x01, 0x02}};
    for (const Side &side : sides)
      if (std::fabs(side.mine - side.theirs) < kTol) {
        s->shape |= side.low | side.high;
        s->touch |= which ? side.next_bit : side.prev_bit;
      }
  }
  if (s->search_flags & TD_NO_JOG) s->state |= CL_NO_JOG;
}

int number_runs(ClSegment *path) {
  int run = 0;
  for (ClSegment *s = path; s; s = s->next) {
    if (!s->prev || s->prev->layer != s->layer) run++;
    s->run = run;
  }
  return run;
}

void passes(ClSegment *path, int runs) {
  ClSegment *s = path;
  for (int k = 1; k <= runs; k++) {
    if (!s || s->run != k) {
      Ymessage_print2(YMSG_ERROR, "determine_centerline_path", "Unexpected case. Please report\n");
      continue;
    }
    ClSegment *first = s, *last = s;
    while (last->next && last->next->run == k) last = last->next;
    run_pass(first, last, 1);
    run_pass(first, last, 0);
    for (ClSegment *t = first;; t = t->next) {
      clf_shape(t);
      if (t == last) break;
    }
    s = last->next;
  }
}

// The neighbour a walk from `from` (away from `away`) reaches along its
// layer: the first segment whose centre line leaves the via area.
ClSegment *walk_out(ClSegment *from, const ClSegment *away, const YRECT &area) {
  bool forward = !away || away == from->prev;
  int layer = from->layer;
  for (ClSegment *s = from; s; s = forward ? s->next : s->prev) {
    if (s->layer != layer) return nullptr;
    bool inside = within(s->x1, area.x1, area.x2) && within(s->x2, area.x1, area.x2) && within(s->y1, area.y1, area.y2) &&
                  within(s->y2, area.y1, area.y2);
    if (!inside) return s;
  }
  return nullptr;
}

}  // namespace

double via_centre_on_axis(const ClSegment *n1, const ClSegment *n2, const YRECT &area, const ViaRectangle &m, double h,
                          int axis) {
  double lo = std::min(axis ? n1->y1 : n1->x1, axis ? n1->y2 : n1->x2);
  double hi = std::max(axis ? n1->y1 : n1->x1, axis ? n1->y2 : n1->x2);
  double a1 = lo_of(area, axis), a2 = hi_of(area, axis);
  double g = std::max(lo, a1), l = std::min(hi, a2);
  if (l - g >= 0) {
    if (!n2) return g;
    double lo2 = std::min(axis ? n2->y1 : n2->x1, axis ? n2->y2 : n2->x2);
    double hi2 = std::max(axis ? n2->y1 : n2->x1, axis ? n2->y2 : n2->x2);
    double u = std::max(lo2, g), b = std::min(hi2, l);
    if (u < b) return b - g < l - u ? g : l;
    return u;
  }
  if (std::fabs(lo - a2) < std::fabs(hi - a1)) {
    double d = (axis ? m.y2 : m.x2) - h;
    return std::fabs(hi - a2) <= d ? hi - d : lo - d;
  }
  double d = -((axis ? m.y1 : m.x1) + h);
  return std::fabs(lo - a1) <= d ? lo + d : hi + d;
}

namespace {

void via_centre_choice(ClSegment *v, ClSegment *n1, ClSegment *n2, int net) {
  if (!n1 && n2) n1 = n2, n2 = nullptr;
  if (!n1 || !v->via || (n1->layer != v->via->lower && n1->layer != v->via->upper)) return;
  const ViaRectangle &m = n1->layer == v->via->lower ? v->via->lower_rect : v->via->upper_rect;
  double hw, hv;
  net_half_widths(net, n1->layer, &hw, &hv);
  v->via_x = via_centre_on_axis(n1, n2, v->via_area, m, hw, 0);
  v->via_y = via_centre_on_axis(n1, n2, v->via_area, m, hv, 1);
}

void narrow(YRECT *a, const YRECT &b) {
  if (std::max(a->x1, b.x1) <= std::min(a->x2, b.x2)) a->x1 = std::max(a->x1, b.x1), a->x2 = std::min(a->x2, b.x2);
  if (std::max(a->y1, b.y1) <= std::min(a->y2, b.y2)) a->y1 = std::max(a->y1, b.y1), a->y2 = std::min(a->y2, b.y2);
}

void via_adjustment(ClSegment *path, int net) {
  ClSegment *handled = nullptr;
  double m = Yscale_effective_epsilon() / 2 - router_tech()->eps;
  for (ClSegment *v = path; v; v = v->next) {
    if (!(v->state & CL_VIA) || (v->state2 & CL_COPY)) continue;
    int other = other_layer(v->via, v->layer);
    ClSegment *o =
        v->prev && v->prev->layer == other ? v->prev : (v->next && v->next->layer == other ? v->next : nullptr);
    if (o) {
      for (ClSegment *n = v->next; n; n = n->next)
        if ((n->state & CL_VIA) && !(n->state2 & CL_COPY)) {
          narrow(&v->via_area, n->via_area);
          break;
        }
      if (handled) narrow(&v->via_area, {handled->via_x - m, handled->via_y - m, handled->via_x + m, handled->via_y + m});
      via_centre_choice(v, walk_out(v, o, v->via_area), walk_out(o, v, v->via_area), net);
    }
    double x, y;
    calc_via_placement(v, &x, &y, 3);
    adjust_via_area(v, net, v->layer, &v->area);
    if (o) adjust_via_area(v, net, o->layer, &o->area);
    handled = v;
  }
  for (ClSegment *v = path; v; v = v->next) {
    if (!(v->state & CL_VIA) || (v->state2 & CL_COPY)) continue;
    v->xtree = allowed_position_tree(v, net, v->layer, 0);
    v->ytree = allowed_position_tree(v, net, v->layer, 1);
    for (ClSegment *c : {v->prev, v->next}) {
      if (!c || !(c->state2 & CL_COPY)) continue;
      if (c->layer == v->layer) {
        if (const auto *node = static_cast<const ClPathNode *>(c->node)) c->area = node->area;
        continue;
      }
      c->via = v->via, c->via_x = v->via_x, c->via_y = v->via_y, c->via_area = v->via_area;
      c->state2 |= CL_FIXED_X | CL_FIXED_Y;
      c->prefer = c == v->prev ? 0x0c : 0;
      if (c->xtree) Yinterval_free(c->xtree, nullptr, nullptr);
      if (c->ytree) Yinterval_free(c->ytree, nullptr, nullptr);
      c->xtree = allowed_position_tree(c, net, c->layer, 0);
      c->ytree = allowed_position_tree(c, net, c->layer, 1);
      fit_via_area(c, net, c->layer, &c->area, 3);
    }
  }
}

// The grid of a segment's coordinates: the database grid, shifted by the
// half width when the wire's edges would otherwise lie off it.
double grid_shift(const ClSegment *s, int net) {
  RouterTech *t = router_tech();
  double h = net_half_width(net, s->layer);
  bool own = net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x2);
  bool shifted = (own || (t->half_width_off_grid && t->half_width_off_grid[s->layer])) && off_grid(h, t->mgrid);
  return shifted ? h : 0;
}

double on_grid(double v, double shift, int op = 0, double bound = 0) {
  return shift + Yscale_remove_epsilon_op(v - shift, bound - shift, op);
}

void grid_snap(ClSegment *path, int net) {
  for (ClSegment *s = path; s; s = s->next) {
    const double shift = grid_shift(s, net);
    for (double *v : {&s->x1, &s->x2, &s->y1, &s->y2}) *v = on_grid(*v, shift);
  }
}

bool point_record(const ClSegment *s) { return std::fabs(s->x1 - s->x2) < kTol && std::fabs(s->y1 - s->y2) < kTol; }
bool via_placed(const ClSegment *s) { return (s->state & CL_VIA) && !(s->state2 & CL_COPY); }

// Whether new metal of the net keeps its spacing from every other net's.
// While the global detail router lets nets overlap, the conflicts it finds
// afterwards take in the other nets' metal too close: there the new metal
// only has to keep off it (and keep its spacing from obstacles), since
// metal painted behind another net's would be hidden from that search.
bool clear_of_other_nets(int layer, const YRECT &metal, int net) {
  const bool negotiated = (rmodeG & RMODE_GLOBAL_DETAIL) && (umodeG & UMODE_ALLOW_ERRORS);
  const double eps = router_tech()->eps, s = common_spacing(layer, net, 0) - eps;
  YRECT around{metal.x1 - s, metal.y1 - s, metal.x2 + s, metal.y2 + s};
  YTILEPLANE *real = rtilesG[layer];
  for (YTILE *tile = Ytile_enumerate(real, &around, nullptr); tile; tile = Ytile_enumerate(real, &around, tile)) {
    auto *d = static_cast<const TILEDATA *>(tile->data);
    if (!d || same_or_equivalent_net(d->net, net)) continue;
    if (!negotiated || d->net == 0 || d->net > numnetsG) return false;
    YRECT r;
    Ytile_rect_orient(real, tile, &r);
    if (r.x1 < metal.x2 - eps && metal.x1 < r.x2 - eps && r.y1 < metal.y2 - eps && metal.y1 < r.y2 - eps) return false;
  }
  return true;
}

// Where a wire's end at `e` on `axis` (its centre line at `across` the
// other way), going on upwards or downwards, has its end square on the
// net's own metal there along the axis: as near `e` as that allows, the
// metal's middle when it is narrower than the wire; `e` itself when no
// metal of the net lies under the end.
double metal_end(int layer, int net, int axis, double e, double across, bool upwards, double h, double shift) {
  // The net's metal of the route being made is in the realroute planes.
  YTILEPLANE *real = nullptr;
  YTILE *tile = nullptr;
  const double step = upwards ? kTol : -kTol;
  for (int kind : {PLANE_REALROUTE, PLANE_REAL}) {
    real = tile_plane(full_repaint() ? PLANE_REAL : kind, layer);
    tile = axis ? Ytile_find(real, across, e + step) : Ytile_find(real, e + step, across);
    if (tile && tile->data) break;
  }
  auto *d = tile ? static_cast<const TILEDATA *>(tile->data) : nullptr;
  if (!d || !same_or_equivalent_net(d->net, net)) return e;
  YRECT m;
  Ytile_rect_orient(real, tile, &m);
  const double mlo = axis ? m.y1 : m.x1, mhi = axis ? m.y2 : m.x2;
  if (mhi - mlo < 2 * h) return on_grid((mlo + mhi) / 2, shift);
  if (upwards) return e >= mlo + h ? e : on_grid(mlo + h, shift, 2, mhi);
  return e <= mhi - h ? e : on_grid(mhi - h, shift, 4, mlo);
}

// A wire reaching its goal (the record at a path end, whose area is the
// goal's contour tile) stops where the tile begins, so its end overlaps the
// goal's metal by half its width only; where the wire also runs beside the
// goal's metal rather than onto it, the two meet in a diagonal neck
// narrower than the width.  Every point of the goal's tile may hold a
// centre line, so the end goes on into the tile along the wire's last leg
// until the wire's end square lies inside the tile, or to the tile's far
// side when the tile is shorter than that.  `toward` steps from the goal
// into the path.
void sink_end(ClSegment *goal, ClSegment *(*toward)(ClSegment *), int net) {
  if (!point_record(goal) || via_placed(goal)) return;
  // The records standing on the goal's point, then the wire that leaves it.
  std::vector<ClSegment *> at{goal};
  ClSegment *wire = toward(goal);
  auto on_goal = [goal](const ClSegment *s) {
    return point_record(s) && std::fabs(s->x1 - goal->x1) < kTol && std::fabs(s->y1 - goal->y1) < kTol;
  };
  for (; wire && wire->layer == goal->layer && on_goal(wire) && !via_placed(wire); wire = toward(wire)) at.push_back(wire);
  if (!wire || wire->layer != goal->layer || via_placed(wire)) return;
  const bool at_start = wire->prev == at.back();
  double &ex = at_start ? wire->x1 : wire->x2, &ey = at_start ? wire->y1 : wire->y2;
  if (std::fabs(ex - goal->x1) > kTol || std::fabs(ey - goal->y1) > kTol) return;
  // Where the last leg comes from: the wire's far end, or an L's corner.
  double fx = at_start ? wire->x2 : wire->x1, fy = at_start ? wire->y2 : wire->y1;
  YRECT leg, other;
  const bool diagonal = std::fabs(fx - ex) > kTol && std::fabs(fy - ey) > kTol;
  if (diagonal && clf_tile_dimensions(wire, &leg, &other) == 2) fx = leg.x1, fy = other.y1;
  const bool vertical = std::fabs(fx - ex) < kTol;
  if (vertical == (std::fabs(fy - ey) < kTol)) return;
  const int axis = vertical ? 1 : 0;
  const double e = axis ? ey : ex, from = axis ? fy : fx, across = axis ? ex : ey;
  const double lo = lo_of(goal->area, axis), hi = hi_of(goal->area, axis);
  if (!within(e, lo, hi) || !within(across, lo_of(goal->area, 1 - axis), hi_of(goal->area, 1 - axis))) return;
  double hw, hv;
  net_half_widths(net, goal->layer, &hw, &hv);
  const double h = axis ? hv : hw, shift = grid_shift(goal, net);
  double to;
  if (from < e) {
    to = on_grid(std::min(lo + h, hi), shift, 2, hi);
    if (to <= e + kTol) return;
  } else {
    to = on_grid(std::max(hi - h, lo), shift, 4, lo);
    if (to >= e - kTol) return;
  }
  if (!within(to, lo, hi)) return;
  // The goal's tile may be a sliver of its contour, the rest hidden under
  // other nets' contours: then the end goes on into the goal's own metal,
  // until its end square lies on that metal along the leg.
  const double into = metal_end(goal->layer, net, axis, e, across, from < e, h, shift);
  // In the negotiating passes a goal's tile may reach over another net's
  // routing, which the end's new metal would cover unseen: the end goes on
  // only where its new metal keeps clear of every other net.
  auto clear = [&](double end) {
    const double a = std::min(e, end), b = std::max(e, end);
    const YRECT gain =
        axis ? YRECT{across - hw, a - hv, across + hw, b + hv} : YRECT{a - hw, across - hv, b + hw, across + hv};
    return clear_of_other_nets(goal->layer, gain, net);
  };
  if ((from < e ? into > to + kTol : into < to - kTol) && clear(into))
    to = into;
  else if (!clear(to))
    return;
  (axis ? ey : ex) = to;
  for (ClSegment *s : at) (axis ? s->y1 : s->x1) = (axis ? s->y2 : s->x2) = to;
}

ClSegment *record_of(const ClPathNode *n) {
  ClSegment *s = clseg_new();
  s->tile = n->tile, s->layer = n->layer, s->area = n->area, s->via_area = n->via_area, s->via = n->via;
  s->search_value = n->search_value, s->search_flags = n->search_flags;
  s->node = const_cast<ClPathNode *>(n);
  if (n->kind & CLNODE_VIA) s->state |= CL_VIA;
  return s;
}

}  // namespace

ClSegment *determine_centerline_path(const ClPathNode *path, int net) {
  if (!path) return nullptr;
  ClSegment *head = nullptr, *tail = nullptr;
  auto append = [&](ClSegment *s) {
    if (tail)
      insert_after(tail, s);
    else
      head = s;
    tail = s;
  };
  const ClPathNode *previous = nullptr;
  YRECT stack{};
  for (const ClPathNode *n = path; n; previous = n, n = n->next) {
    ClSegment *s = record_of(n);
    if (auto *d = static_cast<TILEDATA *>(n->tile ? n->tile->data : nullptr))
      if (d->net != net && d->flags > 15 && d->flags != TD_RIPUP) s->state |= CL_OVER_NET;
    if ((n->kind & CLNODE_VIA) && previous && (previous->kind & CLNODE_VIA)) {
      YRECT common = {std::max(stack.x1, n->via_area.x1), std::max(stack.y1, n->via_area.y1),
                      std::min(stack.x2, n->via_area.x2), std::min(stack.y2, n->via_area.y2)};
      if (common.x1 <= common.x2 && common.y1 <= common.y2) {
        s->state2 |= CL_STACK;
        tail->state2 |= CL_STACK;
        s->via_area = tail->via_area = common;
      }
    }
    stack = s->via_area;
    append(s);
    if (!(s->state & CL_VIA)) continue;
    ClSegment *c = copy_of(s);
    fit_via_area(s, net, s->layer, &c->area, 3);
    s->state2 |= CL_COPY;
    append(c);
    if (n->kind & CLNODE_SECOND_VIA) {
      ClSegment *second = copy_of(c);
      second->via_area = n->via_area2;
      if (n->next) {
        double x = (std::max(n->via_area2.x1, n->next->via_area.x1) + std::min(n->via_area2.x2, n->next->via_area.x2)) / 2;
        double y = (std::max(n->via_area2.y1, n->next->via_area.y1) + std::min(n->via_area2.y2, n->next->via_area.y2)) / 2;
        YTILE *t = ctilesG && second->layer <= router_tech()->nrouting ? Ytile_find(ctilesG[second->layer], x, y) : nullptr;
        if (t && t->data && (static_cast<TILEDATA *>(t->data)->flags & TD_RIPUP)) second->tile = t;
      }
      append(second);
    }
  }
  // A copy of the record after each via, on that record's layer.
  for (ClSegment *s = head; s; s = s->next) {
    if (!(s->state & CL_VIA) || !s->via || (s->state2 & CL_COPY) || !s->next) continue;
    ClSegment *r = s->next, *c = copy_of(r);
    c->state |= CL_VIA;
    c->state2 |= CL_COPY;
    c->via = s->via;
    c->search_flags &= ~0x8100;
    c->via_area = s->via_area;
    fit_via_area(c, net, r->layer, &c->area, 3);
    insert_after(s, c);
    s = c;
  }
  if (route_neighboursG.find_common_edge) {
    if (!(path->kind & CLNODE_VIA)) route_neighboursG.find_common_edge(path, &head->area);
    const ClPathNode *last = path;
    while (last->next) last = last->next;
    if (!(last->kind & CLNODE_VIA)) route_neighboursG.find_common_edge(last, &tail->area);
  }
  for (ClSegment *s = head; s; s = s->next) touch_flags(s);
  int runs = number_runs(head);
  if (runs > kMaxRuns) {
    Ymessage_print2(YMSG_ERROR, "determine_centerline_path", "not implemented yet.\n");
    free_clpath(head);
    return nullptr;
  }
  passes(head, runs);
  bool vias = false;
  for (ClSegment *s = head; s; s = s->next) vias = vias || ((s->state & CL_VIA) && !(s->state2 & CL_COPY));
  if (vias) {
    via_adjustment(head, net);
    passes(head, runs);
  }
  grid_snap(head, net);
  for (ClSegment *s : {head, tail})
    if (s->tile && s->layer >= 1 && s->layer <= router_tech()->nrouting) Ytile_rect_orient(ctilesG[s->layer], s->tile, &s->area);
  sink_end(head, [](ClSegment *s) { return s->next; }, net);
  sink_end(tail, [](ClSegment *s) { return s->prev; }, net);
  return head;
}
