// Exact x positions of the virtual pins of one side on one vertical graph
// layer: a one-dimensional compaction.  The pins stand in a fixed
// left-to-right order, each with a lower and an upper bound inside its
// candidate spans; the most constrained pin is placed first, as near its
// preferred x as its neighbours allow, and its bounds are pushed on to the
// pins beside it.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "channel.h"
#include "pins.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

constexpr double kEqual = 0.00001;
constexpr double kHuge = YTILE_MAX;

// Centre distances between neighbouring virtual pins of different nets on
// a layer, and the via and wire half-widths they are made of.
struct Spacings {
  double s1, w, width, v, d1, d2, d3;
  explicit Spacings(int layer) {
    RouterTech *t = router_tech();
    s1 = common_spacing(layer, 0, 1);
    w = t->half_width[layer];
    width = t->width[layer];
    v = via_half_width_max(layer);
    d1 = s1 + 2 * w;
    d2 = s1 + w + v;
    d3 = s1 + 2 * v;
  }
};

VPINPLACE *place_of(YGPIN *p) { return router_pin(p)->place; }
bool same_net(YGPIN *a, YGPIN *b) { return a->net == b->net; }
bool cell_prerouted() { return (rmodeG & RMODE_MODEL_PREROUTE) != 0; }

double gap(double v, double lo, double hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0); }

void set_span(VPINPLACE *s, int c) {
  s->current = c;
  s->span_lo = s->cand[c].lo;
  s->span_hi = s->cand[c].hi;
}

// Half the length of a minimum-area patch of wire on the layer.
double patch_half_length(int layer) {
  RouterTech *t = router_tech();
  double area = t->min_area ? t->min_area[layer] : 0;
  if (area <= 0 || t->width[layer] <= 0) return t->half_width[layer];
  double h = area / t->width[layer] / 2;
  if (t->mgrid > 0) h = std::ceil(h / t->mgrid - kEqual) * t->mgrid;
  return h;
}

// -pin_align: the centre of the narrowest PIN tile of the pin's net on the
// alignment layer within the pin's bounds around the centre line, the
// window growing by a pitch up and down while it stays inside the cell.
void align_position(VPINSIDE *side, YGPIN *p, int layer) {
  RouterTech *t = router_tech();
  VPINPLACE *s = place_of(p);
  s->aligned_x = s->preferred_x;
  int a = preroute_align_layerG;
  if (a < 1 || a > t->nlayers) return;
  double h = patch_half_length(layer);
  YRECT window = {s->lower, side->ycenter - h, s->upper, side->ycenter + h};
  YRECT limit = window;
  if (side->inst) Ystructure_inst_boundary(side->inst, &limit.x1, &limit.y1, &limit.x2, &limit.y2);
  YTILEPLANE *plane = rtilesG[a];
  while (window.y1 >= limit.y1 - kEqual || window.y2 <= limit.y2 + kEqual) {
    double best = kHuge;
    for (YTILE *tile = Ytile_enumerate(plane, &window, nullptr); tile; tile = Ytile_enumerate(plane, &window, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || !(d->flags & TD_PIN) || d->net != p->net) continue;
      YRECT grown;
      tile_bloat(tile, &grown);
      if (grown.x2 - grown.x1 < best) best = grown.x2 - grown.x1, s->aligned_x = (grown.x1 + grown.x2) / 2;
    }
    if (best < kHuge) return;
    window.y1 -= t->pitch[1];
    window.y2 += t->pitch[1];
  }
}

// The routing tile a pin's position is taken from, or null.
const PinTile *position_tile(YGPIN *p, int layer, double t, double lower, double upper) {
  RouterTech *tech = router_tech();
  RouterGpin *g = rpin(p);
  for (int i = 1; i <= g->ntiles; i++) {
    const PinTile &pt = g->tiles[i];
    if (pt.data->layer == layer && pt.rect.x1 <= t && t <= pt.rect.x2) return &pt;
  }
  const PinTile *best = nullptr;
  double nearest = kHuge;
  for (int i = 1; i <= g->ntiles; i++) {
    const PinTile &pt = g->tiles[i];
    if (pt.data->layer != layer || pt.rect.x2 < lower || pt.rect.x1 > upper) continue;
    if (double d = gap(t, pt.rect.x1, pt.rect.x2); d < nearest) nearest = d, best = &pt;
  }
  if (best) return best;
  for (int i = 1; i <= g->ntiles; i++) {
    const PinTile &pt = g->tiles[i];
    if (pt.rect.x2 < lower || pt.rect.x1 > upper) continue;
    double d = gap(t, pt.rect.x1, pt.rect.x2) + tech->pitch[layer] * std::abs(pt.data->layer - layer);
    if (d < nearest) nearest = d, best = &pt;
  }
  return best;
}

double grid_step() {
  double step, offset;
  _Ygrid_getx(&Ygrid0G, &step, &offset);
  return step;
}

// The middle pin m of the run first..last gets its position; first and last
// come back as m where the bounds must be pushed on to the left and to the
// right, else 0.
void distribute_slack(YGPIN **group, int size, int *first, int *last) {
  int m = (*first + *last) / 2;
  YGPIN *p = group[m];
  VPINPLACE *s = place_of(p);
  VIRTUALPIN *vp = router_pin(p)->vpin;
  int layer = vp->layer;
  Spacings sp(layer);
  bool grid = (rmodeG & RMODE_USER_GRID) != 0;
  if (grid) sp.d3 = std::min(sp.d3, grid_step());
  double t0 = s->preferred_x, lower = s->lower, upper = s->upper;
  YGPIN *left = m > 1 ? group[m - 1] : nullptr, *right = m < size ? group[m + 1] : nullptr;
  // A neighbour of the same net may share the position.
  if (left && place_of(left)->placed && !same_net(left, p)) {
    double xl = place_of(left)->lower;
    if (xl + sp.d1 <= upper) {
      lower = std::max(lower, xl + sp.d1);
      if (xl + sp.d2 <= upper) {
        lower = std::max(lower, xl + sp.d2);
        double room = right ? place_of(right)->lower - sp.d2 : upper;
        if (xl + sp.d3 <= upper && xl + sp.d3 <= room && xl + sp.d3 > lower) lower = xl + sp.d3;
      }
    }
  }
  if (right && place_of(right)->placed && !same_net(right, p)) {
    double xr = place_of(right)->upper;
    if (xr - sp.d1 >= lower) {
      upper = std::min(upper, xr - sp.d1);
      if (xr - sp.d2 >= lower) {
        upper = std::min(upper, xr - sp.d2);
        double room = left ? place_of(left)->upper + sp.d2 : lower;
        if (xr - sp.d3 >= lower && xr - sp.d3 >= room && xr - sp.d3 < upper) upper = xr - sp.d3;
      }
    }
  }
  double t = t0;
  if (t < lower || t > upper) t = std::fabs(t - lower) <= std::fabs(t - upper) ? lower : upper;
  double x = t;
  if (const PinTile *tile = position_tile(p, layer, t, lower, upper)) {
    double lo, hi;
    clip_range(tile->rect.x1, tile->rect.x2, lower, upper, &lo, &hi);
    if (lo + sp.v > hi - sp.v) {
      x = lo <= t0 && t0 <= hi ? t0 : (lo + hi) / 2;
      if (grid && !(lo <= t0 && t0 <= hi)) {
        double g = _Ygridx(&Ygrid0G, x);
        if (g >= lo && g <= hi) x = g;
      }
    } else {
      double a = lo + sp.v, b = hi - sp.v, da = std::fabs(a - t), db = std::fabs(b - t);
      x = std::fabs(da - db) < kEqual ? (a + b) / 2 : (da < db ? a : b);
    }
  }
  x = zorvex_rint(x);
  if (x > s->upper) Ymessage_print(YMSG_ERROR, "distribute_slack", "New position exceeds upper bound.\n");
  // Moved off its lower bound, the pin raises the lower bounds to its
  // right (pushed from `last`); off its upper bound, it lowers the upper
  // bounds to its left (pushed from `first`).
  *first = std::fabs(x - s->upper) > kEqual ? m : 0;
  *last = std::fabs(x - s->lower) > kEqual ? m : 0;
  s->lower = s->upper = x;
  s->placed = 1;
  vp->x = Yscale_remove_epsilon(x);
  vp->x_fixed = 1;
}

int compare_candidate_start(const void *a, const void *b) {
  const VPINPLACE *p = place_of(*static_cast<YGPIN *const *>(a)), *q = place_of(*static_cast<YGPIN *const *>(b));
  double l = p->cand[p->current].lo, r = q->cand[q->current].lo;
  if (std::fabs(l - r) < kEqual) return 0;
  return l < r ? -1 : 1;
}

// The pin's tile on the layer whose y-range is nearest the line y (0 when
// it holds it; the first of equals), or null.
const PinTile *tile_nearest_line(YGPIN *p, double y, bool any_vertical, int layer) {
  RouterTech *t = router_tech();
  RouterGpin *g = rpin(p);
  const PinTile *best = nullptr;
  double nearest = kHuge;
  for (int i = 1; i <= g->ntiles; i++) {
    const PinTile &pt = g->tiles[i];
    int l = pt.data->layer;
    if (any_vertical ? !t->vertical_pos[l] : l != layer) continue;
    if (double d = gap(y, pt.rect.y1, pt.rect.y2); d < nearest) nearest = d, best = &pt;
  }
  return best;
}

// A side's pins in groups by vertical layer position (entry 0 unused).
using Groups = std::vector<std::vector<YGPIN *>>;
Groups new_groups() { return Groups(static_cast<size_t>(router_tech()->nvertical) + 1, std::vector<YGPIN *>(1)); }

VIRTUALPIN *fresh_vpin(YGPIN *p) {
  ROUTERPIN *r = router_pin(p);
  if (!r->vpin) r->vpin = YCALLOC(1, VIRTUALPIN);
  *r->vpin = {};
  r->vpin->pin = p;
  return r->vpin;
}

void compact_groups(VPINSIDE *side, Groups &groups) {
  RouterTech *t = router_tech();
  for (int i = 1; i <= t->nvertical; i++) {
    auto &g = groups[static_cast<size_t>(i)];
    if (g.size() > 1) compact_vpins(side, g.data(), static_cast<int>(g.size()) - 1, t->vertical_layers[i]);
  }
}

}  // namespace

void clip_range(double x1, double x2, double lower, double upper, double *lo, double *hi) {
  *lo = std::min(upper, std::max(x1, lower));
  *hi = std::max(lower, std::min(upper, x2));
}

namespace {

// Pin i's lower bound from its left neighbour's lower bound x: the position
// x plus the distance u (0 beside a pin of its own net), in the first
// candidate from its current one that holds it, else at the start of the
// first after it, else (a failure, answered 1) at the start of the nearest.
int push_right_one(YGPIN **group, int i, double x, double u) {
  VPINPLACE *s = place_of(group[i]);
  double pos = same_net(group[i], group[i - 1]) ? x : x + u;
  int chosen = 0, failed = 0;
  for (int c = s->current; c <= s->ncand && !chosen; c++)
    if (s->cand[c].lo <= pos && pos <= s->cand[c].hi) chosen = c, s->lower = pos;
  for (int c = s->current; c <= s->ncand && !chosen; c++)
    if (s->cand[c].lo > pos) chosen = c, s->lower = s->cand[c].lo;
  if (!chosen) {
    double nearest = kHuge;
    for (int c = s->current; c <= s->ncand; c++)
      if (double d = std::min(std::fabs(pos - s->cand[c].lo), std::fabs(pos - s->cand[c].hi)); d < nearest)
        nearest = d, chosen = c;
    s->lower = s->cand[chosen].lo;
    failed = 1;
  }
  set_span(s, chosen);
  return failed;
}

// The distances a left push keeps from the right neighbour's upper bound.
struct LeftGaps {
  double g, e;
};
LeftGaps left_gaps(YGPIN **group, int i, const Spacings &sp) {
  if (same_net(group[i], group[i + 1])) return {0, 0};
  return {sp.s1 + sp.w + sp.v, sp.s1 + sp.width};
}

// Pin i's upper bound from its right neighbour's upper bound f; below its
// span's start it is a failure.
double left_bound(const VPINPLACE *s, double f, LeftGaps d) {
  double upper = std::min({s->upper, f - d.g, s->span_hi});
  if (upper < s->span_lo) upper = std::min(f - d.e, s->span_hi);
  return upper;
}

int push_left_one(YGPIN **group, int i, double f, const Spacings &sp) {
  VPINPLACE *s = place_of(group[i]);
  s->upper = left_bound(s, f, left_gaps(group, i, sp));
  return s->upper < s->span_lo ? 1 : 0;
}

}  // namespace

int push_vpins_right(YGPIN **group, int size, int k, int layer) {
  Spacings sp(layer);
  double u = sp.s1 + sp.w + sp.v, x = place_of(group[k])->lower;
  int failures = 0;
  for (int i = k + 1; i <= size && !place_of(group[i])->placed; i++) {
    failures += push_right_one(group, i, x, u);
    x = place_of(group[i])->lower;
  }
  return failures;
}

int push_vpins_left(YGPIN **group, int size, int k, int layer) {
  (void)size;
  Spacings sp(layer);
  double f = place_of(group[k])->upper;
  int failures = 0;
  for (int i = k - 1; i >= 1 && !place_of(group[i])->placed; i--) {
    failures += push_left_one(group, i, f, sp);
    f = place_of(group[i])->upper;
  }
  return failures;
}

namespace {

// Counts over the pins of a group (1-based), changed one pin at a time.
struct PinCounts {
  std::vector<int> tree, flag;
  explicit PinCounts(int size) : tree(static_cast<size_t>(size) + 1), flag(static_cast<size_t>(size) + 1) {}
  void set(int i, int value) {
    int delta = value - flag[static_cast<size_t>(i)];
    flag[static_cast<size_t>(i)] = value;
    for (; delta && i < static_cast<int>(tree.size()); i += i & -i) tree[static_cast<size_t>(i)] += delta;
  }
  int upto(int i) const {
    int n = 0;
    for (; i > 0; i -= i & -i) n += tree[static_cast<size_t>(i)];
    return n;
  }
  int between(int lo, int hi) const { return hi < lo ? 0 : upto(hi) - upto(lo - 1); }
};

// The state of a group's compaction.  The unplaced pins by slack, least
// first and the first of equals first.  A push goes on from pin to pin only
// while bounds change: past a pin whose bound it leaves as it was, every
// pin up to the next placed one would get its bound again, and would count
// its failure (and report its negative slack) again, which the counts of
// the last pushes give.  A left push must still compute a pin whose span a
// right push moved since, or which would not keep its bound when pushed
// again from the same neighbour (the pins needing attention).
struct Compaction {
  YGPIN **group;
  int size;
  Spacings sp;
  std::set<std::pair<double, int>> bySlack;
  std::vector<double> key;  // by group index; NaN when not queued
  std::set<int> placed;     // with the ends 0 and size + 1
  PinCounts right_failed, left_failed, negative;
  std::set<int> attention;
  Compaction(YGPIN **g, int n, int layer)
      : group(g), size(n), sp(layer), key(static_cast<size_t>(n) + 1, std::nan("")), placed({0, n + 1}),
        right_failed(n), left_failed(n), negative(n) {}
};

void report_negative_slack() {
  if (!cell_prerouted() && Ywarnctrl("wirlex/calc_vnode_slacks"))
    Ymessage_print(YMSG_ERROR, "calc_vnode_slacks", "Slack < 0.\n");
}

void slack_rekey(Compaction &q, int i) {
  double &key = q.key[static_cast<size_t>(i)];
  if (!std::isnan(key)) q.bySlack.erase({key, i});
  key = std::nan("");
  VPINPLACE *s = place_of(q.group[i]);
  q.negative.set(i, 0);
  if (s->placed) return;
  double slack = s->upper - s->lower;
  if (slack < 0) {
    q.negative.set(i, 1);
    report_negative_slack();
    return;
  }
  if (slack < kHuge) q.bySlack.insert({key = slack, i});
}

// The pins lo..hi, passed over by a push, as if pushed again.
int passed_over(Compaction &q, const PinCounts &failed, int lo, int hi) {
  for (int k = q.negative.between(lo, hi); k > 0; k--) report_negative_slack();
  return failed.between(lo, hi);
}

// Whether a pushed again from the same neighbour would keep its upper bound.
void note_left_state(Compaction &q, int i, double f) {
  VPINPLACE *s = place_of(q.group[i]);
  if (left_bound(s, f, left_gaps(q.group, i, q.sp)) == s->upper)
    q.attention.erase(i);
  else
    q.attention.insert(i);
}

int push_right(Compaction &q, int k) {
  double u = q.sp.s1 + q.sp.w + q.sp.v, x = place_of(q.group[k])->lower;
  int end = *q.placed.upper_bound(k), failures = 0;
  for (int i = k + 1; i < end; i++) {
    VPINPLACE *s = place_of(q.group[i]);
    double lower = s->lower, lo = s->span_lo, hi = s->span_hi;
    int failed = push_right_one(q.group, i, x, u);
    q.right_failed.set(i, failed);
    failures += failed;
    if (s->span_lo != lo || s->span_hi != hi) q.attention.insert(i);
    slack_rekey(q, i);
    if (s->lower == lower) return failures + passed_over(q, q.right_failed, i + 1, end - 1);
    x = s->lower;
  }
  return failures;
}

int push_left(Compaction &q, int k) {
  int end = *std::prev(q.placed.lower_bound(k)), failures = 0;
  double f = place_of(q.group[k])->upper;
  for (int i = k - 1; i > end;) {
    VPINPLACE *s = place_of(q.group[i]);
    double upper = s->upper;
    int failed = push_left_one(q.group, i, f, q.sp);
    q.left_failed.set(i, failed);
    failures += failed;
    note_left_state(q, i, f);
    slack_rekey(q, i);
    if (s->upper != upper) {
      f = s->upper;
      i--;
      continue;
    }
    auto next = q.attention.lower_bound(i);
    int j = next == q.attention.begin() ? end : std::max(*std::prev(next), end);
    failures += passed_over(q, q.left_failed, j + 1, i - 1);
    if (j == end) break;
    f = place_of(q.group[j + 1])->upper;
    i = j;
  }
  return failures;
}

// The unplaced pin with the smallest non-negative slack, or null.
YGPIN *calc_vnode_slacks(const Compaction &q) {
  return q.bySlack.empty() ? nullptr : q.group[q.bySlack.begin()->second];
}

}  // namespace

// The run stops at placed pins: they keep their positions.
void equal_slack_run(YGPIN **group, int size, YGPIN *pin, double slack, int *first, int *last) {
  int m = place_of(pin)->order;
  auto same = [&](int i) {
    VPINPLACE *s = place_of(group[i]);
    return !s->placed && std::fabs(s->upper - s->lower - slack) < kEqual;
  };
  *first = *last = m;
  while (*last < size && same(*last + 1)) ++*last;
  while (*first > 1 && same(*first - 1)) --*first;
}

// A pin whose bounds could never be met (its slack stays negative) is
// placed in the end like the others, at the bound nearer its preferred x.
int compact_vpins(VPINSIDE *side, YGPIN **group, int size, int layer) {
  for (int i = 1; i <= size; i++) {
    VPINPLACE *s = place_of(group[i]);
    s->order = i;
    const FREESPAN &k = s->cand[s->current];
    s->lower = i == 1 ? k.lo : -kHuge;
    s->upper = kHuge;
    s->span_lo = k.lo, s->span_hi = k.hi;
    if (i == size) {
      s->upper = s->cand[s->ncand].hi;
      s->span_lo = s->cand[s->ncand].lo, s->span_hi = s->cand[s->ncand].hi;
    }
    s->placed = 0;
  }
  int failures = push_vpins_right(group, size, 1, layer) + push_vpins_left(group, size, size, layer);
  if (preroute_align_layerG)
    for (int i = 1; i <= size; i++) align_position(side, group[i], layer);
  int passes = 0;
  Compaction queue(group, size, layer);
  const double u = queue.sp.s1 + queue.sp.w + queue.sp.v;
  for (int i = 1; i <= size; i++) {
    // What the first pushes left: each pin's failures (a right push again
    // from the same bound changes nothing), its state for a left push.
    VPINPLACE *s = place_of(group[i]);
    if (i > 1) queue.right_failed.set(i, push_right_one(group, i, place_of(group[i - 1])->lower, u));
    if (i < size) {
      queue.left_failed.set(i, s->upper < s->span_lo);
      note_left_state(queue, i, place_of(group[i + 1])->upper);
    }
    slack_rekey(queue, i);
  }
  for (YGPIN *p; (p = calc_vnode_slacks(queue)) != nullptr; passes++) {
    VPINPLACE *s = place_of(p);
    int first, last;
    equal_slack_run(group, size, p, s->upper - s->lower, &first, &last);
    const int m = (first + last) / 2;  // the pin distribute_slack places
    distribute_slack(group, size, &first, &last);
    queue.placed.insert(m);
    queue.attention.erase(m);
    slack_rekey(queue, m);
    if (last) failures += push_right(queue, last);
    if (first) failures += push_left(queue, first);
  }
  if (cell_prerouted() && passes == 0)
    for (int i = 1; i <= size; i++) {
      VIRTUALPIN *v = router_pin(group[i])->vpin;
      if (v->x_fixed) continue;
      v->x_fixed = 1;
      Ymessage_print2(YMSG_WARNING, "compact_vpins", "pin:%s net:%s (%d).\n", group[i]->mpin->name,
                      full_netname(group[i]->net), group[i]->net);
    }
  for (int i = 1; i <= size; i++) {
    if (place_of(group[i])->placed) continue;
    int first = i, last = i;
    distribute_slack(group, size, &first, &last);
    failures++;
  }
  if (failures && !cell_prerouted())
    Ymessage_print2(YMSG_ERROR, "compact_vpins", "Constraints were not satisfied (%d failures)\n", failures);
  return 0;
}

void tile_slot_range(FREESPAN *candidate, const PinTile *tile) {
  RouterTech *t = router_tech();
  double w = t->half_width[tile->data->layer], mid = (tile->rect.x1 + tile->rect.x2) / 2;
  candidate->lo = std::min(tile->rect.x1 + w, mid);
  candidate->hi = std::max(tile->rect.x2 - w, mid);
  if (std::fabs(candidate->hi - candidate->lo) < kEqual) candidate->hi += t->eps;
  candidate->layer = tile->data->layer;
}

void order_layer_pins(YGPIN **group, int size, int layer, VPINSIDE *side) {
  Yquicksort(group + 1, size, sizeof(YGPIN *), compare_candidate_start);
  double middle = (side->y1 + side->y2) / 2;
  for (int i = 1; i <= size; i++)
    if (const PinTile *pt = tile_nearest_line(group[i], middle, false, layer))
      place_of(group[i])->preferred_x = (pt->rect.x1 + pt->rect.x2) / 2;
}

// A pin without a tile on a vertical graph layer is reported and gets no
// virtual pin: an assigned one must have an access tile.
void simple_assignment() {
  RouterTech *t = router_tech();
  VPINSIDE top{}, bottom{};
  top_row_position(&top.x1, &top.y1, &top.x2, &top.y2);
  bot_row_position(&bottom.x1, &bottom.y1, &bottom.x2, &bottom.y2);
  top.pins = collect_side_pins(&top, 1);
  bottom.pins = collect_side_pins(&bottom, 0);
  for (VPINSIDE *side : {&top, &bottom}) {
    side->ycenter = (side->y1 + side->y2) / 2;
    Groups groups = new_groups();
    for (int i = 1; i <= side->npins; i++) {
      YGPIN *p = side->pins[i];
      const PinTile *tile = tile_nearest_line(p, side->ycenter, true, 0);
      if (!tile) {
        Ymessage_print2(YMSG_ERROR, "simple_assignment", "Couldn't find best tile for net:%d\n", p->net);
        continue;
      }
      ROUTERPIN *r = router_pin(p);
      r->place = YCALLOC(1, VPINPLACE);
      r->place->ncand = r->place->current = 1;
      r->place->cand = YVECTOR_CALLOC(1, 1, FREESPAN);
      r->place->cand[1].pin = p;
      tile_slot_range(&r->place->cand[1], tile);
      VIRTUALPIN *v = fresh_vpin(p);
      v->assigned = 1;
      v->tile = const_cast<PinTile *>(tile);
      v->x1 = tile->rect.x1, v->y1 = tile->rect.y1, v->x2 = tile->rect.x2, v->y2 = tile->rect.y2;
      v->layer = tile->data->layer;
      groups[static_cast<size_t>(t->vertical_pos[v->layer])].push_back(p);
    }
    for (int i = 1; i <= t->nvertical; i++) {
      auto &g = groups[static_cast<size_t>(i)];
      if (g.size() > 1) order_layer_pins(g.data(), static_cast<int>(g.size()) - 1, t->vertical_layers[i], side);
    }
    compact_groups(side, groups);
  }
  save_vpin_state(&top, &bottom);
  Yvector_free(top.pins, 1, sizeof(YGPIN *));
  Yvector_free(bottom.pins, 1, sizeof(YGPIN *));
}

void place_vpins(VPINSIDE *top_side, VPINSIDE *bottom_side) {
  RouterTech *t = router_tech();
  for (VPINSIDE *side : {top_side, bottom_side}) {
    if (!side) continue;
    Groups groups = new_groups();
    for (int i = 1; i <= side->npins; i++) {
      YGPIN *p = side->pins[i];
      VPINPLACE *s = router_pin(p)->place;
      if (!s) {
        // The bottom side's empty record: never assigned, no access tile.
        if (side == bottom_side) fresh_vpin(p);
        continue;
      }
      set_span(s, 1);
      VIRTUALPIN *v = fresh_vpin(p);
      v->layer = s->cand[1].layer;
      if (int pos = t->vertical_pos[v->layer]) groups[static_cast<size_t>(pos)].push_back(p);
    }
    compact_groups(side, groups);
  }
  save_vpin_state(top_side, bottom_side);
}

void save_vpin_state(VPINSIDE *top_side, VPINSIDE *bottom_side) {
  for (VPINSIDE *side : {top_side, bottom_side}) {
    if (!side) continue;
    for (int i = 1; i <= side->npins; i++) {
      ROUTERPIN *r = router_pin(side->pins[i]);
      if (!r || !r->place || !r->vpin) continue;
      r->place->saved_cand = r->place->current;
      r->place->saved_x = r->vpin->x;
    }
  }
}
