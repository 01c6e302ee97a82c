// The switchbox decomposition: the chosen multi-layer route of every net
// cut into one entry per region and routing layer, and for each entry that
// runs on into a neighbouring region a crossing coordinate on the shared
// side, the same in both regions and clear of the other nets' crossings.
// Coordinates run across the layer's direction: y on a horizontal layer
// (its sides left and right), x on a vertical one (bottom and top).
//
// No routing layer carries directed pin access in this program, so every
// region is cut, no pin claims a side of its region and no crossing is
// carried along a chain from a pin's own coordinate: the chains start at
// the pins' regions, where their routes cross the sides, and the rest are
// packed region by region from the high end of each span.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "fhunlap.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "structure.h"
#include "yrbtree.h"
#include "yrouting.h"
#include "yrow.h"
#include "yrules.h"
#include "ymessage.h"
#include "ytechno.h"
#include "ytrans.h"

namespace {

enum { LOW = 1, HIGH = 2 };

int nearest(double v) { return static_cast<int>(std::lround(v)); }
bool horizontal(int layer) { return techG->direction[layer] & 1; }

// The region's bounds across the layer's direction (its span) and along it.
struct BOUNDS {
  int lo, hi;          // the span: crossing coordinates lie in it
  int low, high;       // the low and the high side's position along the layer
};
BOUNDS bounds(int region, int layer) {
  const RREGION *r = regionsG[region];
  if (horizontal(layer)) return {nearest(r->y1), nearest(r->y2), nearest(r->x1), nearest(r->x2)};
  return {nearest(r->x1), nearest(r->x2), nearest(r->y1), nearest(r->y2)};
}
// The neighbour direction code of a side on a layer.
int side_direction(int layer, int side) {
  if (horizontal(layer)) return side == LOW ? DIR_LEFT : DIR_RIGHT;
  return side == LOW ? DIR_BELOW : DIR_ABOVE;
}
unsigned char side_flag(int side) { return side == LOW ? DETAIL_LOW : DETAIL_HIGH; }
int other_side(int side) { return side == LOW ? HIGH : LOW; }
int &side_pos(RDETAIL *e, int side) { return side == LOW ? e->low : e->high; }

double width_of(int layer) { return techG->width[layer]; }
double spacing_of(int layer) { return techG->spacing[layer]; }
double margin(int, int layer) { return spacing_of(layer) + width_of(layer) / 2; }
double separation(int, int, int layer) { return width_of(layer) + spacing_of(layer); }

bool meet(const RSEG *a, const RSEG *b) {
  return std::max(std::min(a->x1, a->x2), std::min(b->x1, b->x2)) <= std::min(std::max(a->x1, a->x2), std::max(b->x1, b->x2)) &&
         std::max(std::min(a->y1, a->y2), std::min(b->y1, b->y2)) <= std::min(std::max(a->y1, a->y2), std::max(b->y1, b->y2));
}
// The ends of the part two pieces share, across the layer's direction.
std::pair<int, int> meeting_part(const RSEG *a, const RSEG *b, int layer) {
  if (horizontal(layer))
    return {std::max(std::min(a->y1, a->y2), std::min(b->y1, b->y2)), std::min(std::max(a->y1, a->y2), std::max(b->y1, b->y2))};
  return {std::max(std::min(a->x1, a->x2), std::min(b->x1, b->x2)), std::min(std::max(a->x1, a->x2), std::max(b->x1, b->x2))};
}
int middle_of(std::pair<int, int> part) { return (part.first + part.second) / 2; }

// The placed crossings of a side by position, each with its place in list
// order and its net: while one crossing's coordinate is sought nothing
// moves, so the sides asked about are indexed once for the search.
struct PLACED {
  int pos, order, net;
};
std::map<std::tuple<int, int, int>, std::vector<PLACED>> side_indexG;

const std::vector<PLACED> &side_index(const std::vector<RDETAIL> &list, int region, int layer, int side) {
  const auto key = std::tuple{region, layer, side};
  if (auto at = side_indexG.find(key); at != side_indexG.end()) return at->second;
  std::vector<PLACED> &placed = side_indexG[key];
  int order = 0;
  for (const RDETAIL &o : list) {
    if (!(o.flags & side_flag(side))) continue;
    for (const RCROSSING &c : o.crossings)
      if (c.side == side && c.placed) placed.push_back({c.pos, order++, o.net});
  }
  std::sort(placed.begin(), placed.end(), [](const PLACED &a, const PLACED &b) { return a.pos < b.pos; });
  return placed;
}

// The index held for the length of one search.
struct INDEXED_SEARCH {
  ~INDEXED_SEARCH() { side_indexG.clear(); }
};

// Whether the region becomes a switchbox the detail router frames: it
// keeps a wire's width inside every side free on each layer.  A pad ring
// strip is met at its pads, and a virtual region has no frame.
bool framed(int region) {
  const RREGION *r = regionsG[region];
  YRECT area;
  return !pad_ring_strip(r) && !((r->type == REGION_HCHANNEL || r->type == REGION_VCHANNEL) && find_virtual_area(region, &area));
}

// Whether the box leaves room for a wire of the layer inside its frame,
// between each two opposite sides; a box with no frame holds every layer.
bool box_holds(int region, int layer) {
  const RREGION *r = regionsG[region];
  return !framed(region) || std::min(r->x2 - r->x1, r->y2 - r->y1) >= 3 * width_of(layer);
}

// Whether the box is too shallow along the layer for two nets to meet its
// two sides at one column: the detail router keeps a wire's width inside
// each side free, and the pins on the two sides then leave less than a
// wire with its spacing on either hand between them.
bool shallow(int region, int layer) {
  const BOUNDS b = bounds(region, layer);
  return framed(region) && b.high - b.low < 3 * width_of(layer) + 2 * spacing_of(layer);
}

// The placed crossings of other nets less than the separation s (the
// layer's, whatever the nets) from pos on the side, in position order; in
// a shallow box those of the other side too, after them.
template <class F>
void other_crossings_near(int net, int pos, const std::vector<RDETAIL> &list, int region, int layer, int side, F f) {
  const double s = separation(net, net, layer);
  for (int on : {side, other_side(side)}) {
    if (on != side && !shallow(region, layer)) break;
    const std::vector<PLACED> &placed = side_index(list, region, layer, on);
    auto at = std::upper_bound(placed.begin(), placed.end(), pos - s, [](double v, const PLACED &p) { return v < p.pos; });
    for (; at != placed.end() && at->pos < pos + s; ++at)
      if (at->net != net) f(*at, s);
  }
}

// 0 when pos is a free crossing of the net on the side of the region: at
// least the margin inside the span and the separation away from every
// placed crossing of another net there.  Else 1 or 2 with pos at the low
// or high bound, or 3 with pos at the other crossing, moved by separation
// less pitch down (mode 1) or up (mode 2).
int side_check(int net, int *pos, int region, int layer, int side, int mode) {
  const BOUNDS b = bounds(region, layer);
  const double m = margin(net, layer);
  if (*pos < b.lo + m) return *pos = b.lo, 1;
  if (*pos > b.hi - m) return *pos = b.hi, 2;
  const std::vector<RDETAIL> *list = region_details(region, layer);
  if (!list) return 0;
  // The first in list order of those too near.
  const PLACED *first = nullptr;
  double s = 0;
  other_crossings_near(net, *pos, *list, region, layer, side, [&](const PLACED &p, double sep) {
    if (!first || p.order < first->order) first = &p, s = sep;
  });
  if (!first) return 0;
  const double shift = s - net_pitch(net, layer);
  *pos = first->pos;
  if (shift > 0 && mode == 1) *pos = nearest(first->pos - shift);
  if (shift > 0 && mode == 2) *pos = nearest(first->pos + shift);
  return 3;
}

// The cells' pin shapes by routing layer, each with its net (0 for a pin
// bound to none, such as a spacer's feed), and by region, layer and side
// those that come within the layer's spacing of a crossing's pin there.
// A crossing keeps clear of other nets' shapes: the cut sees the side from
// both its boxes, and a pin of another box's cell touching the side would
// touch the crossing's pin.
struct SHAPE {
  YRECT r;
  int net;
  double space = 0;  // what the shape asks of a crossing's pin beside it
};
std::vector<std::vector<SHAPE>> shapesG;
// The width ranges of each routing layer that ask more than its spacing.
std::vector<std::vector<SpacingRange>> wide_rangesG;
// A side's shapes in order of their low coordinate across the side, with
// the longest extent across, so that a crossing looks only at those that
// can come near it.
struct SIDESHAPES {
  std::vector<SHAPE> shapes;
  double longest = 0, space = 0;
};
std::map<std::tuple<int, int, int>, SIDESHAPES> side_shapesG;

// A shape's extent across a side of a region on the layer.
double across_low(const SHAPE &shape, int layer) { return horizontal(layer) ? shape.r.y1 : shape.r.x1; }
double across_high(const SHAPE &shape, int layer) { return horizontal(layer) ? shape.r.y2 : shape.r.x2; }

// The spacing a crossing's pin keeps from the shape: more than the layer's
// where the wider of the two is wide enough for a range to ask it, over a
// run the shape is long enough for.
double shape_spacing(const SHAPE &shape, int layer) {
  const double wide = std::max(width_of(layer), std::min(shape.r.x2 - shape.r.x1, shape.r.y2 - shape.r.y1));
  const double along = horizontal(layer) ? shape.r.x2 - shape.r.x1 : shape.r.y2 - shape.r.y1;
  const double eps = 1e-6 * std::max(1.0, width_of(layer));
  double s = spacing_of(layer);
  for (const SpacingRange &range : wide_rangesG[static_cast<size_t>(layer)])
    if (wide >= range.lower - eps && wide <= range.upper + eps && range.run_length <= along + eps)
      s = std::max(s, range.spacing);
  return s;
}

void collect_wide_ranges() {
  wide_rangesG.assign(static_cast<size_t>(techG->num_routing) + 1, {});
  int id1, id2;
  char kind;
  for (void *r = Yreadpar_design_rules(&id1, &id2, &kind, 1); kind; r = Yreadpar_design_rules(&id1, &id2, &kind, 0)) {
    if (kind != 'R' || !r || id1 != id2 || id1 < 1 || id1 > techG->num_layers) continue;
    const int layer = techG->index_of_layer[id1];
    const auto *range = static_cast<const SpacingRange *>(r);
    if (layer >= 1 && layer <= techG->num_routing && range->spacing > spacing_of(layer))
      wide_rangesG[static_cast<size_t>(layer)].push_back(*range);
  }
}

void collect_shapes() {
  shapesG.assign(static_cast<size_t>(techG->num_routing) + 1, {});
  side_shapesG.clear();
  collect_wide_ranges();
  auto add = [](YINST *inst) {
    if (!inst || !inst->model) return;
    trans_init(inst);
    for (YMPIN *pin = inst->model->pins; pin; pin = pin->next) {
      int net = 0;
      for (const YGPIN *g = inst->pins; g; g = g->next)
        if (g->mpin == pin) net = g->net;
      // Of the over-the-cell feed columns only those a net runs through
      // hold metal: their ports on the row's edges.
      if (otc_model_pin(pin) && net == 0) continue;
      for (YPORT *port = pin->ports; port; port = port->next)
        each_port_shape(inst, pin, port, [](int index) { return index <= techG->num_routing; },
                        [&](int index, const YRECT &r) { shapesG[static_cast<size_t>(index)].push_back({r, net}); });
    }
  };
  for (int i = 1; i <= numinstsG; i++) add(instarrayG[i]);
  // The feed cells and spacers held apart from the instance array.
  each_explicit_feed(add);
  add(pin_pseudo_inst());
  // The prerouted wiring, the supply's rails and stripes among it; its
  // vias make no pins, but their metal is there all the same.
  add(ICprerouting_inst());
  each_prerouted_via_metal([](int index, const YRECT &r, int net) { shapesG[static_cast<size_t>(index)].push_back({r, net}); });
  // An over-the-cell feed is no cell's metal, but its ends are.
  each_feed_end([](int layer, const YRECT &r, int net) { shapesG[static_cast<size_t>(layer)].push_back({r, net}); });
}

const SIDESHAPES &side_shapes(int region, int layer, int side) {
  const auto key = std::tuple{region, layer, side};
  if (auto at = side_shapesG.find(key); at != side_shapesG.end()) return at->second;
  const BOUNDS b = bounds(region, layer);
  const double w = width_of(layer);
  SIDESHAPES &near = side_shapesG[key];
  for (SHAPE shape : shapesG[static_cast<size_t>(layer)]) {
    // The pin lies inside the region against its side, a wire wide.
    const double s = shape_spacing(shape, layer);
    const double from = side == LOW ? b.low - s : b.high - w - s, to = side == LOW ? b.low + w + s : b.high + s;
    const double a1 = horizontal(layer) ? shape.r.x1 : shape.r.y1, a2 = horizontal(layer) ? shape.r.x2 : shape.r.y2;
    if (a2 > from && a1 < to) shape.space = s, near.shapes.push_back(shape), near.space = std::max(near.space, s);
  }
  std::sort(near.shapes.begin(), near.shapes.end(), [layer](const SHAPE &a, const SHAPE &b) {
    return across_low(a, layer) < across_low(b, layer);
  });
  for (const SHAPE &shape : near.shapes)
    near.longest = std::max(near.longest, across_high(shape, layer) - across_low(shape, layer));
  return near;
}

// Calls f with each shape of another net within the spacing of the net's
// crossing at pos on the side, until f returns true; whether one did.
template <class F>
bool other_shapes_near(int net, int pos, int region, int layer, int side, F f) {
  const double h = width_of(layer) / 2;
  const SIDESHAPES &near = side_shapes(region, layer, side);
  // Those starting more than the longest extent (and a unit for rounding)
  // before the reach of the crossing end before it.
  const double first = pos - h - near.space - near.longest - 1;
  auto at = std::lower_bound(near.shapes.begin(), near.shapes.end(), first,
                             [layer](const SHAPE &shape, double v) { return across_low(shape, layer) < v; });
  for (; at != near.shapes.end() && across_low(*at, layer) - near.space < pos + h; ++at)
    if (at->net != net && across_low(*at, layer) - at->space < pos + h && across_high(*at, layer) + at->space > pos - h &&
        f(*at))
      return true;
  return false;
}
bool near_other_shape(int net, int pos, int region, int layer, int side) {
  return other_shapes_near(net, pos, region, layer, side, [](const SHAPE &) { return true; });
}

bool free_at(int net, int pos, int region, int layer, int side, bool shapes) {
  if (side_check(net, &pos, region, layer, side, 0) != 0) return false;
  return !shapes || !near_other_shape(net, pos, region, layer, side);
}

// Widens [*low, *high] to the reach of every other net's placed crossing
// (and, with shapes, every shape) that keeps the net off pos on the side:
// every coordinate strictly inside that reach is taken as well.
void blocked_reach(int net, int pos, int region, int layer, int side, bool shapes, double *low, double *high) {
  const BOUNDS b = bounds(region, layer);
  const double m = margin(net, layer);
  if (pos < b.lo + m || pos > b.hi - m) return;
  if (const std::vector<RDETAIL> *list = region_details(region, layer))
    other_crossings_near(net, pos, *list, region, layer, side, [&](const PLACED &p, double s) {
      *low = std::min(*low, p.pos - s), *high = std::max(*high, p.pos + s);
    });
  if (!shapes) return;
  const double h = width_of(layer) / 2;
  other_shapes_near(net, pos, region, layer, side, [&](const SHAPE &shape) {
    *low = std::min(*low, across_low(shape, layer) - shape.space - h);
    *high = std::max(*high, across_high(shape, layer) + shape.space + h);
    return false;
  });
}

// The coordinates of the span two regions share that keep the net's margin
// in both; none when lo > hi.
void shared_span(int net, int region, int next, int layer, int *lo, int *hi) {
  const BOUNDS a = bounds(region, layer), b = bounds(next, layer);
  const double m = margin(net, layer);
  *lo = static_cast<int>(std::ceil(std::max(a.lo, b.lo) + m));
  *hi = static_cast<int>(std::floor(std::min(a.hi, b.hi) - m));
}
bool share_span(int net, int region, int next, int layer) {
  int lo, hi;
  shared_span(net, region, next, layer, &lo, &hi);
  return lo <= hi;
}

// Crossings kept off the tracks, by region, layer and side: each may cost
// its side a track.
std::map<std::tuple<int, int, int>, int> off_tracksG;

// A side's tracks less its crossings, placed or not: below 0 where the
// global route sends more nets through it than it has tracks.
int free_tracks(int net, int region, int layer, int side) {
  const BOUNDS b = bounds(region, layer);
  const double m = margin(net, layer), p = std::max(1.0, net_pitch(net, layer));
  const int tracks = b.hi - b.lo < 2 * m ? 0 : static_cast<int>((b.hi - b.lo - 2 * m) / p) + 1;
  int crossings = 0;
  for (const RDETAIL &e : *region_details(region, layer))
    for (const RCROSSING &c : e.crossings) crossings += c.side == side;
  return tracks - crossings;
}

// Whether a side has a track to spare for one more crossing off the
// tracks: room for all its crossings besides those already kept off them.
bool spare_track(int net, int region, int layer, int side) {
  return free_tracks(net, region, layer, side) > off_tracksG[{region, layer, side}];
}

// The column of a piece of the net in the region that ends on the side
// (a feed over the cells) less than a wire's width from pos, else pos: a
// crossing beside such an end leaves a neck between them.
int own_end_near(int net, int pos, int region, int layer, int side) {
  const RDETAIL *e = find_detail_in_region(region, layer, net);
  if (!e) return pos;
  const BOUNDS b = bounds(region, layer);
  for (const RSEG *p : e->pieces) {
    const int c = horizontal(layer) ? p->y1 : p->x1, other = horizontal(layer) ? p->y2 : p->x2;
    const int from = horizontal(layer) ? std::min(p->x1, p->x2) : std::min(p->y1, p->y2);
    const int to = horizontal(layer) ? std::max(p->x1, p->x2) : std::max(p->y1, p->y2);
    if (c == other && c != pos && std::abs(c - pos) < width_of(layer) && (side == LOW ? from <= b.low : to >= b.high))
      return c;
  }
  return pos;
}

// The coordinates strictly between the other nets' placed crossings
// nearest pos below and above it on the side in region and on the facing
// side in next: a crossing kept there stays in the order of the route
// coordinates it serves, and the routes need not cross in the box.
std::pair<int, int> order_window(int net, int pos, int region, int next, int layer, int side) {
  int below = std::numeric_limits<int>::min(), above = std::numeric_limits<int>::max();
  for (auto [r, on] : {std::pair{region, side}, std::pair{next, other_side(side)}})
    if (const std::vector<RDETAIL> *list = region_details(r, layer))
      for (const PLACED &t : side_index(*list, r, layer, on)) {
        if (t.net == net) continue;
        if (t.pos < pos) below = std::max(below, t.pos + 1);
        if (t.pos > pos) above = std::min(above, t.pos - 1);
      }
  return {below, above};
}

// The columns where the net's pieces in the region that reach the side end
// inside it: a crossing less than a wire's width beside one leaves a neck.
std::vector<int> inner_ends(int net, int region, int layer, int side) {
  std::vector<int> ends;
  const RDETAIL *e = find_detail_in_region(region, layer, net);
  if (!e) return ends;
  const BOUNDS b = bounds(region, layer);
  for (const RSEG *p : e->pieces) {
    const int a1 = horizontal(layer) ? p->x1 : p->y1, a2 = horizontal(layer) ? p->x2 : p->y2;
    const int c1 = horizontal(layer) ? p->y1 : p->x1, c2 = horizontal(layer) ? p->y2 : p->x2;
    if (side == LOW ? std::min(a1, a2) <= b.low : std::max(a1, a2) >= b.high)
      ends.push_back((side == LOW) == (a1 > a2) ? c1 : c2);
  }
  return ends;
}

// The coordinate at which the net crosses from region into next: free on
// the side in region and on the facing side in next, pos itself where both
// sides have a track to spare, else the free track nearest pos of the span
// the two share, else the nearest free whole unit; none when there is none.
// A route keeps its own coordinate where it can: a crossing moved off it
// by less than a wire's width leaves the wire a neck where it turns, so
// such a coordinate is taken only where no track further off is free.
// Tracks keep the other crossings a pitch apart, so that the side holds as
// many as it has tracks.  Free of the cells' shapes comes first, then a
// coordinate that passes no other net's crossing on the way from pos;
// where the side has no such room left, free of the other crossings at
// least.
std::optional<int> cross_position(int net, int pos, int region, int next, int layer, int side) {
  const int facing = other_side(side);
  pos = own_end_near(net, pos, region, layer, side);
  pos = own_end_near(net, pos, next, layer, facing);
  int lo, hi;
  shared_span(net, region, next, layer, &lo, &hi);
  const double p = std::max(1.0, net_pitch(net, layer));
  std::vector<int> ends = inner_ends(net, region, layer, side), far = inner_ends(net, next, layer, facing);
  ends.insert(ends.end(), far.begin(), far.end());
  const INDEXED_SEARCH indexed;
  const auto [below, above] = order_window(net, pos, region, next, layer, side);
  for (int level = 0; level < 8; level++) {
    const bool shapes = level < 4, ordered = level % 4 < 2, no_necks = level % 2 == 0;
    const int from_lo = ordered ? std::max(lo, below) : lo, to_hi = ordered ? std::min(hi, above) : hi;
    auto fits = [&](int c) {
      if (c < from_lo || c > to_hi) return false;
      if (no_necks && c != pos && std::abs(c - pos) < width_of(layer)) return false;
      if (no_necks && std::any_of(ends.begin(), ends.end(), [&](int x) { return x != c && std::abs(c - x) < width_of(layer); }))
        return false;
      return free_at(net, c, region, layer, side, shapes) && free_at(net, c, next, layer, facing, shapes);
    };
    if (fits(pos) && spare_track(net, region, layer, side) && spare_track(net, next, layer, facing)) {
      off_tracksG[{region, layer, side}]++;
      off_tracksG[{next, layer, facing}]++;
      return pos;
    }
    if (from_lo > to_hi) continue;
    const int tracks = static_cast<int>((hi - lo) / p) + 1;
    const int near = std::clamp(static_cast<int>(std::lround((pos - lo) / p)), 0, tracks - 1);
    for (int d = 0; near - d >= 0 || near + d < tracks; d++) {
      if (near - d >= 0 && fits(nearest(lo + (near - d) * p))) return nearest(lo + (near - d) * p);
      if (near + d < tracks && fits(nearest(lo + (near + d) * p))) return nearest(lo + (near + d) * p);
    }
    // Off the tracks a crossing may cost its side a track: a level that
    // keeps necks out goes there only where both sides have one to spare,
    // so a neck on a track is taken only where the window holds no room
    // clear of one.
    if (no_necks && !(spare_track(net, region, layer, side) && spare_track(net, next, layer, facing))) continue;
    // The free unit nearest from, the lower one first at equal distance.
    // A taken unit's blockers take a run of units around it: the search
    // jumps over the run, a unit short of its ends.
    auto first_free = [&](int c, int step, int end) {
      for (; step < 0 ? c >= end : c <= end;) {
        if (fits(c)) return c;
        double low = c, high = c;
        blocked_reach(net, c, region, layer, side, shapes, &low, &high);
        blocked_reach(net, c, next, layer, facing, shapes, &low, &high);
        c = step < 0 ? std::min(c - 1, static_cast<int>(std::floor(low)) + 1)
                     : std::max(c + 1, static_cast<int>(std::ceil(high)) - 1);
      }
      return step < 0 ? from_lo - 1 : to_hi + 1;
    };
    const int from = std::clamp(pos, from_lo, to_hi);
    const int down = first_free(from, -1, from_lo);
    const int up = first_free(from, 1, down >= from_lo ? std::min(to_hi, 2 * from - down - 1) : to_hi);
    const int found = up <= to_hi && up >= from ? up : down;
    if (found < from_lo) continue;
    if (no_necks) {
      off_tracksG[{region, layer, side}]++;
      off_tracksG[{next, layer, facing}]++;
    }
    return found;
  }
  return std::nullopt;
}

// On a side of the layer that the global route sends more nets through
// than it has tracks (with this one), the free coordinate nearest pos in
// the margins of the span the two regions share, down to half a pitch from
// its ends: a crossing beyond an end keeps its own margin, so the two stay
// a pitch apart.
std::optional<int> margin_position(int net, int pos, int region, int next, int layer, int side, bool on_route) {
  const int facing = other_side(side), over = on_route ? 0 : 1;
  if (free_tracks(net, region, layer, side) >= over && free_tracks(net, next, layer, facing) >= over) return std::nullopt;
  const BOUNDS a = bounds(region, layer), b = bounds(next, layer);
  const double p = std::max(1.0, net_pitch(net, layer)), m = margin(net, layer), s = separation(net, net, layer);
  const int from = std::max(a.lo, b.lo), to = std::min(a.hi, b.hi);
  std::vector<int> taken;
  for (auto [r, on] : {std::pair{region, side}, std::pair{next, facing}})
    for (const RDETAIL &e : *region_details(r, layer))
      for (const RCROSSING &c : e.crossings)
        if (e.net != net && c.side == on && c.placed) taken.push_back(c.pos);
  auto in_margin = [&](int c) { return (c >= from + p / 2 && c < from + m) || (c > to - m && c <= to - p / 2); };
  std::optional<int> best;
  auto consider = [&](int c) {
    if (!in_margin(c) || std::any_of(taken.begin(), taken.end(), [&](int t) { return std::abs(c - t) < s; })) return;
    if (!best || std::abs(c - pos) < std::abs(*best - pos) || (std::abs(c - pos) == std::abs(*best - pos) && c < *best))
      best = c;
  };
  consider(static_cast<int>(std::ceil(from + p / 2)));
  consider(static_cast<int>(std::floor(to - p / 2)));
  for (int t : taken) consider(static_cast<int>(std::floor(t - s))), consider(static_cast<int>(std::ceil(t + s)));
  return best;
}

// The layer and the others of its direction, nearest first: those a
// crossing of a side of the layer may take.
std::vector<int> side_layers(int layer) {
  std::vector<int> layers{layer};
  for (int d = 2; d <= techG->num_routing; d++)
    for (int l : {layer - d, layer + d})
      if (l >= 1 && l <= techG->num_routing && horizontal(l) == horizontal(layer)) layers.push_back(l);
  return layers;
}

// The layers of side_layers that both boxes hold a wire of; all of them
// where the boxes hold none.
std::vector<int> held_side_layers(int layer, int region, int next) {
  std::vector<int> layers;
  for (int l : side_layers(layer))
    if (box_holds(region, l) && box_holds(next, l)) layers.push_back(l);
  return layers.empty() ? side_layers(layer) : layers;
}

// Where the net crosses from region into next on a side of the layer: on
// the layer where the side has room, else on the nearest other layer of
// its direction that has, else in the margins of a layer the global route
// sends more nets through than the side has tracks; none where even that
// finds no room: never on another net's crossing.  A layer either box
// holds no wire of has no room.
std::optional<std::pair<int, int>> crossing_spot(int net, int pos, int region, int next, int layer, int side) {
  const std::vector<int> layers = held_side_layers(layer, region, next);
  for (int l : layers)
    if (std::optional<int> v = cross_position(net, pos, region, next, l, side)) return std::pair{l, *v};
  for (int l : layers)
    if (std::optional<int> v = margin_position(net, pos, region, next, l, side, l == layer)) return std::pair{l, *v};
  return std::nullopt;
}

// A pad ring strip is one wire deep, with no room to jog: a crossing into
// or out of it lies where the route meets the pad, as near as the margins
// of the side allow.
std::optional<std::pair<int, int>> at_pad(int net, int region, int next, int layer, int pos) {
  if (!pad_ring_strip(regionsG[region]) && !pad_ring_strip(regionsG[next])) return std::nullopt;
  const BOUNDS a = bounds(region, layer), b = bounds(next, layer);
  const double m = margin(net, layer), lo = std::max(a.lo, b.lo) + m, hi = std::min(a.hi, b.hi) - m;
  if (lo > hi) return std::pair{layer, pos};
  return std::pair{layer, nearest(std::clamp(double(pos), lo, hi))};
}

RCROSSING *partner_of(const RCROSSING &c, int layer, RDETAIL **entry) {
  if (c.partner < 0) return nullptr;
  *entry = &regionsG[c.region]->details[layer][c.entry - 1];
  return &(*entry)->crossings[c.partner];
}

void fix_if_done(RDETAIL *e) {
  for (const RCROSSING &c : e->crossings)
    if (!c.placed) return;
  e->flags |= DETAIL_FIXED;
  for (int side : {HIGH, LOW})
    for (const RCROSSING &c : e->crossings)
      if (c.side == side) {
        side_pos(e, side) = c.pos;
        break;
      }
}

void add_piece(int net, int region, int layer, int x1, int y1, int x2, int y2);

// The net's crossing from region into next across the side on another
// layer than its route's, at v (placed) or from v: both boxes get the point
// of the route there, which their switchboxes join to the rest.
void cross_on_layer(int net, int region, int next, int layer, int side, int v, bool placed) {
  int k[2];
  for (auto [i, r, on] : {std::tuple{0, region, side}, std::tuple{1, next, other_side(side)}}) {
    const BOUNDS b = bounds(r, layer);
    const int along = on == LOW ? b.low : b.high;
    const int x = horizontal(layer) ? along : v, y = horizontal(layer) ? v : along;
    add_piece(net, r, layer, x, y, x, y);
    k[i] = find_net_in_region(r, layer, net);
  }
  RDETAIL &e = regionsG[region]->details[layer][k[0] - 1], &f = regionsG[next]->details[layer][k[1] - 1];
  e.crossings.push_back({side, next, static_cast<int>(f.crossings.size()), k[1], v, v, placed, {}});
  f.crossings.push_back({other_side(side), region, static_cast<int>(e.crossings.size()) - 1, k[0], v, v, placed, {}});
  e.flags |= side_flag(side);
  f.flags |= side_flag(other_side(side));
  fix_if_done(&e);
  fix_if_done(&f);
}

// A crossing and its partner left in their lists, with no side.
void set_aside(RCROSSING *c, RCROSSING *p) {
  c->side = p->side = 0;
  c->placed = p->placed = true;
}

// A side the global route sends more nets through on a layer than it has
// tracks hands its last crossings in list order to the nearest other
// layers of its direction that both boxes hold, with tracks to spare on
// both sides of the pair, before any is placed: each layer's count then
// tells what it holds.
void spread_full_sides() {
  for (int r = 1; r <= num_regsG; r++)
    for (int layer = 1; layer <= techG->num_routing; layer++)
      for (int side : {LOW, HIGH}) {
        std::vector<RDETAIL> &list = regionsG[r]->details[layer];
        int over = list.empty() ? 0 : -free_tracks(list[0].net, r, layer, side);
        for (size_t i = list.size(); over > 0 && i-- > 0;)
          for (size_t k = list[i].crossings.size(); over > 0 && k-- > 0;) {
            RCROSSING &c = list[i].crossings[k];
            const int net = list[i].net;
            RDETAIL *f;
            RCROSSING *p = c.side == side && !c.placed ? partner_of(c, layer, &f) : nullptr;
            if (!p) continue;
            for (int l : held_side_layers(layer, r, c.region))
              if (l != layer && free_tracks(net, r, l, side) > 0 && free_tracks(net, c.region, l, p->side) > 0) {
                cross_on_layer(net, r, c.region, l, side, c.middle, false);
                set_aside(&c, p);
                over--;
                break;
              }
          }
      }
}

// On the net's route through the side of crossing c, nearest v: v where
// the route runs there, else the middle of its part nearest v.
int on_route(const RCROSSING &c, int v) {
  int best = c.middle;
  for (auto [lo, hi] : c.shared) {
    if (lo <= v && v <= hi) return v;
    if (std::abs(middle_of({lo, hi}) - v) < std::abs(best - v)) best = middle_of({lo, hi});
  }
  return best;
}

// Where a chain that crossed the last side at v, over its route at came,
// starts its next crossing c: at v where the route runs through c's side
// at v, or at came (a straight route: a crossing moved off it keeps its
// chain beside it), else on the route there.
int route_start(const RCROSSING &c, int v, int came) {
  for (auto [lo, hi] : c.shared)
    if ((lo <= v && v <= hi) || (lo <= came && came <= hi)) return v;
  return on_route(c, v);
}

// The crossing placed, the same in both regions, and the chain carried on
// through each region the net passes through on that layer: from the
// route (each next crossing from `route_start`) or all from the packed
// coordinate given.  A crossing moved off its route, or a route that
// turns in a region, leaves the coordinate off the route at the next side:
// carried on unchanged it took other nets' tracks far from the net's own.
// A placed crossing is never moved.
void carry(int region, int layer, RDETAIL *e, int k, std::optional<int> packed) {
  struct STEP {
    int region;
    RDETAIL *e;
    int k, pos;
  };
  std::vector<STEP> todo{{region, e, k, packed.value_or(e->crossings[k].middle)}};
  while (!todo.empty()) {
    const STEP t = todo.back();
    todo.pop_back();
    RCROSSING &c = t.e->crossings[t.k];
    RDETAIL *f;
    RCROSSING *p = partner_of(c, layer, &f);
    if (c.placed || !p) continue;
    const int side = c.side;
    std::optional<std::pair<int, int>> spot = at_pad(t.e->net, t.region, c.region, layer, c.middle);
    if (!spot) spot = crossing_spot(t.e->net, t.pos, t.region, c.region, layer, side);
    const int v = spot ? spot->second : t.pos;
    c.pos = p->pos = v;
    c.placed = p->placed = true;
    if (!spot)
      Ymessage_print2(YMSG_WARNING, "detail_route", "No layer has room for net:%d to cross from region:%d into region:%d\n",
                      t.e->net, t.region, c.region);
    else if (spot->first != layer)
      cross_on_layer(t.e->net, t.region, c.region, spot->first, side, v, true);
    // A crossing placed on another layer, or on none, stays in the list
    // with no side: two nets' crossings on one another would short them.
    if (!spot || spot->first != layer) set_aside(&c, p);
    fix_if_done(t.e);
    fix_if_done(f);
    for (size_t j = 0; j < f->crossings.size(); j++)
      if (f->crossings[j].side == side && !f->crossings[j].placed)
        todo.push_back({c.region, f, static_cast<int>(j), packed ? v : route_start(f->crossings[j], v, on_route(c, v))});
  }
}

void carry_all(int region, int layer, RDETAIL *e) {
  for (size_t k = 0; k < e->crossings.size(); k++) carry(region, layer, e, static_cast<int>(k), std::nullopt);
}

// Each pin's route starts its chains where the route crosses the sides of
// the pin's region.  Plain segments' ends start theirs too: the cut gives
// their routes pieces (feeds, channels between abutting rows), and a chain
// left to the work items starts at a bound of the span, far from the route.
void align_otc_pin(YGPIN *pin, int port) {
  int x, y;
  // A pin in a gap or on its row's edge is its box's: its chains start there.
  const int region = pin_box(pin, port, &x, &y);
  if (region < 1 || region > num_regsG) return;
  for (int layer = 1; layer <= techG->num_routing; layer++)
    if (RDETAIL *e = find_detail_in_region(region, layer, pin->net)) carry_all(region, layer, e);
}

// One region and layer whose remaining crossings are placed.
struct WORKITEM {
  int region, layer, count, score;
};

// The conflict code of two entries of one layer (0 none).
int conflict(const RDETAIL &a, const RDETAIL &b, int layer) {
  const double s = separation(a.net, b.net, layer);
  const int pass = DETAIL_LOW | DETAIL_HIGH;
  if ((a.flags & pass) == pass && a.low != a.high) {
    if ((b.flags & DETAIL_LOW) && std::abs(a.high - b.low) < s) return 1;
    if ((b.flags & DETAIL_HIGH) && std::abs(a.low - b.high) < s) return 2;
    return 0;
  }
  if ((a.flags & pass) != pass && (a.flags & pass) != (b.flags & pass)) {
    if ((a.flags & pass) == DETAIL_HIGH) return std::abs(a.high - b.low) < s ? 2 : 0;
    return std::abs(a.low - b.high) < s ? 1 : 0;
  }
  return 0;
}

// Conflicts of the fixed entries' nets on the crossing layers, halved.
int item_score(int region, int layer) {
  const int want = horizontal(layer) ? 2 : 1;
  int score = 0;
  for (const RDETAIL &e : *region_details(region, layer)) {
    if (!(e.flags & DETAIL_FIXED)) continue;
    for (int l = 1; l <= techG->num_routing; l++) {
      if (techG->direction[l] != want) continue;
      const RDETAIL *c = find_detail_in_region(region, l, e.net);
      if (!c || !(c->flags & DETAIL_FIXED)) continue;
      for (const RDETAIL &o : *region_details(region, l))
        if (&o != c && (o.flags & DETAIL_FIXED) && conflict(*c, o, l)) score++;
      break;
    }
  }
  return score / 2;
}

// The crossings of one region and layer not placed yet, packed from the
// high end of the span downwards, each carried along its chain.
void fix_positions(const WORKITEM &item) {
  const BOUNDS b = bounds(item.region, item.layer);
  for (RDETAIL &e : *region_details(item.region, item.layer))
    for (size_t k = 0; k < e.crossings.size(); k++)
      if (!e.crossings[k].placed) carry(item.region, item.layer, &e, static_cast<int>(k), b.hi);
}

// The piece of f (or, across a gap, of the gap) that a piece a meets;
// across a gap its pieces must join a to a piece c of f.
const RSEG *joining(const RSEG *a, const RSEG *c, const RDETAIL *gap) {
  if (!gap) return meet(a, c) ? c : nullptr;
  for (const RSEG *g : gap->pieces)
    for (const RSEG *h : gap->pieces)
      if (meet(a, g) && (g == h || meet(g, h)) && meet(h, c)) return g;
  return nullptr;
}

// Pairs (net, region, region) of boxes that meet across a gap only at a
// corner, whose route goes round the corner instead.
std::set<std::tuple<int, int, int>> cornersG;

// The parts a route shares with a neighbour, grouped where they lie less
// than a track apart, the groups by position and each in the order found:
// two pins' routes reaching one side a track or more apart keep a column
// each.
std::vector<std::vector<std::pair<int, int>>> apart(const std::vector<std::pair<int, int>> &shared, int layer) {
  std::vector<std::pair<int, int>> sorted = shared;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> starts;  // each group's lowest coordinate
  int reach = 0;
  for (const auto &[lo, hi] : sorted)
    if (starts.empty() || lo - reach >= separation(0, 0, layer))
      starts.push_back(lo), reach = hi;
    else
      reach = std::max(reach, hi);
  std::vector<std::vector<std::pair<int, int>>> groups(starts.size());
  for (const auto &part : shared)
    groups[static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), part.first) - starts.begin() - 1)].push_back(part);
  return groups;
}

// The net's crossings of the entry's sides: one per neighbour across a
// side whose entry of the net has a piece meeting a piece here, and one per
// group of parts (`apart`) where the two boxes meet with no gap between.  A region
// no wire fits into (a channel between abutting rows) holds no crossing of
// its own: the regions beyond it are the neighbours, and the net's piece
// in it, which the global route runs straight across, joins the pieces on
// either side.
void find_crossings(int region, int layer, RDETAIL *e) {
  const BOUNDS b = bounds(region, layer);
  for (int side : {LOW, HIGH}) {
    bool reaches = false;
    for (const RSEG *p : e->pieces) {
      const int from = horizontal(layer) ? std::min(p->x1, p->x2) : std::min(p->y1, p->y2);
      const int to = horizontal(layer) ? std::max(p->x1, p->x2) : std::max(p->y1, p->y2);
      reaches |= side == LOW ? from <= b.low : to >= b.high;
    }
    if (!reaches) continue;
    const int direction = side_direction(layer, side);
    std::vector<int> met;
    auto cross_into = [&](int n, const RDETAIL *gap) {
      if (std::find(met.begin(), met.end(), n) != met.end()) return;
      if (gap && cornersG.count({e->net, std::min(region, n), std::max(region, n)})) return;
      const int k = find_net_in_region(n, layer, e->net);
      if (!k) return;
      const RDETAIL &f = regionsG[n]->details[layer][k - 1];
      std::vector<std::pair<int, int>> shared;
      for (const RSEG *a : e->pieces)
        for (const RSEG *c : f.pieces)
          if (const RSEG *join = joining(a, c, gap)) shared.push_back(meeting_part(a, join, layer));
      if (shared.empty()) return;
      using PARTS = std::vector<std::pair<int, int>>;
      for (PARTS &part : gap ? std::vector<PARTS>{std::move(shared)} : apart(shared, layer))
        e->crossings.push_back({side, n, -1, k, middle_of(part[0]), 0, false, std::move(part)});
      e->flags |= side_flag(side);
      met.push_back(n);
    };
    for (int n : side_regions(region, direction)) {
      if (!flat_region(n)) {
        cross_into(n, nullptr);
        continue;
      }
      if (const RDETAIL *gap = find_detail_in_region(n, layer, e->net))
        for (int m : side_regions(n, direction))
          if (!flat_region(m)) cross_into(m, gap);
    }
  }
}

// Pieces the global route lacks, by net: those standing for the feeds the
// routes run through, and those of routes going round a corner.  A feed pin ends
// one route at the bottom of its cell (or of the rows an over-the-cell
// feed spans) and another at the top, so the rows between hold no piece of
// the net: the wire over the cells is their switchboxes' to route, cut at
// the regions it passes.  Routes within one row (plain segments) end at
// feeds as well as those the maze routed.
std::deque<RSEG> added_piecesG;
std::vector<std::vector<RSEG *>> net_addedG;  // by net

// The region at (x, y) reaching above y, or 0.
int region_above(int x, int y) {
  int found = 0;
  for (int r = enum_regions(x, y, 1); r; r = enum_regions(x, y, 0))
    if (!found && regionsG[r]->y2 > y) found = r;
  return found;
}

struct FEED {
  int net;
  YGPIN *pin;
  int x, layer, lo, hi;  // its column and layer, its lowest and highest end
};

// The pieces of a feed, region by region from its lowest end up: (region,
// from, to).  A channel between abutting rows holds no wire: the feed's
// piece in it spans it whole, so that it meets the pieces on both sides at
// whichever bound of the channel the feed's port lies.
std::vector<std::tuple<int, int, int>> feed_span(const FEED &f) {
  std::vector<std::tuple<int, int, int>> span;
  for (int y = f.lo; y < f.hi;) {
    const int region = region_above(f.x, y);
    if (!region) break;
    const RREGION *g = regionsG[region];
    const bool gap = flat_region(region);
    const int from = gap ? std::min(y, nearest(g->y1)) : y;
    const int top = gap ? nearest(g->y2) : std::min(f.hi, nearest(g->y2));
    if (top <= y) break;
    span.emplace_back(region, from, top);
    y = top;
  }
  return span;
}

std::map<const YGPIN *, int> feed_layersG;  // over-the-cell feeds moved off their layer

// An over-the-cell feed is no cell's metal: on a layer one of the boxes it
// runs through holds no wire of, it runs on the nearest other layer of its
// direction that they all hold, where no other net's feed runs beside its
// column in the same rows (else on the nearest held one).
void choose_feed_layers(const std::vector<FEED> &feeds) {
  feed_layersG.clear();
  auto layer_of = [](const FEED &f) {
    auto at = feed_layersG.find(f.pin);
    return at == feed_layersG.end() ? f.layer : at->second;
  };
  for (const FEED &f : feeds) {
    if (!otc_fixed_pin(f.pin)) continue;
    std::vector<int> held;
    const std::vector<std::tuple<int, int, int>> span = feed_span(f);
    for (int l : side_layers(f.layer))
      if (std::all_of(span.begin(), span.end(), [&](const auto &p) { return box_holds(std::get<0>(p), l); })) held.push_back(l);
    if (held.empty() || held.front() == f.layer) continue;
    auto beside = [&](int l) {
      return std::any_of(feeds.begin(), feeds.end(), [&](const FEED &g) {
        return g.net != f.net && layer_of(g) == l && std::abs(g.x - f.x) < separation(f.net, g.net, l) && g.lo <= f.hi &&
               f.lo <= g.hi;
      });
    };
    auto open = std::find_if(held.begin(), held.end(), [&](int l) { return !beside(l); });
    feed_layersG[f.pin] = open == held.end() ? held.front() : *open;
  }
}

void add_feed_pieces() {
  added_piecesG.clear();
  net_addedG.assign(static_cast<size_t>(numnetsG) + 1, {});
  std::vector<FEED> feeds;  // net by net, in the order the net's segments meet them
  for (int net = 1; net <= numnetsG; net++) {
    const size_t first = feeds.size();
    for_each_pin_end(net, [&](YGPIN *pin, int port) {
      if (!pin->mpin || (pin->mpin->type & 0xf) != YPIN_FEED) return;
      int x, y;
      if (find_port_pos(pin, port, &x, &y) < 1) return;
      auto it = std::find_if(feeds.begin() + static_cast<long>(first), feeds.end(), [&](const FEED &f) { return f.pin == pin; });
      if (it == feeds.end())
        feeds.push_back({net, pin, x, port_layer(pin->mpin, port), y, y});
      else
        it->lo = std::min(it->lo, y), it->hi = std::max(it->hi, y);
    }, true);
  }
  std::erase_if(feeds, [](const FEED &f) {
    return f.lo == f.hi || f.layer < 1 || f.layer > techG->num_routing || horizontal(f.layer);
  });
  choose_feed_layers(feeds);
  for (const FEED &f : feeds) {
    const int layer = feed_layer(f.pin, f.layer);
    for (auto [region, from, top] : feed_span(f)) {
      added_piecesG.push_back({static_cast<unsigned>(region) | static_cast<unsigned>(layer) << 24, f.x, from, f.x, top});
      net_addedG[static_cast<size_t>(f.net)].push_back(&added_piecesG.back());
      add_detail_piece(f.net, &added_piecesG.back());
    }
  }
}

void add_piece(int net, int region, int layer, int x1, int y1, int x2, int y2) {
  added_piecesG.push_back({static_cast<unsigned>(region) | static_cast<unsigned>(layer) << 24, x1, y1, x2, y2});
  net_addedG[static_cast<size_t>(net)].push_back(&added_piecesG.back());
  add_detail_piece(net, &added_piecesG.back());
}

// The first routing layer across the gap.
int gap_layer(bool along_x) {
  for (int layer = 1; layer <= techG->num_routing; layer++)
    if (horizontal(layer) != along_x) return layer;
  return 0;
}

bool along_x_gap(const RREGION *g) { return g->x2 - g->x1 > g->y2 - g->y1; }

// A channel between abutting rows holds no wire and gets no cell: a pin
// whose port lies in the gap is a pin of the box that holds its shape, else
// of a box beside the gap spanning it, its own cell's row first; (x, y) the
// shape's point.  0 when no box is found.  An over-the-cell feed's shape
// is its column over its own row: the feed model's ports are longer than
// a low row is high and reach into the rows beside it, where the feed does
// not run.  Its pin is its own row's, at its column, half a spacing and
// half a wire inside the row's edge: another net's feed may run on in the
// same column in the row beyond, and their two ends keep the spacing.
int gap_pin_box(YGPIN *pin, int port, int gap, int *x, int *y) {
  if (const int row = pin->inst ? pin->inst->row : 0; otc_fixed_pin(pin) && row >= 1 && row <= numRowsG) {
    const PROW &r = prow(row);
    const int layer = pin->mpin ? feed_layer(pin, port_layer(pin->mpin, port)) : 0;
    if (r.region >= 1 && layer >= 1 && layer <= techG->num_routing) {
      const bool v = row_vertical(barrayG[row]);
      const int inset = std::min(nearest(techG->half_width[layer] + spacing_of(layer) / 2),
                                 (v ? r.right - r.left : r.top - r.bottom) / 2);
      find_port_pos(pin, port, x, y);
      if (v)
        *x = std::clamp(*x, r.left + inset, r.right - inset);
      else
        *y = std::clamp(*y, r.bottom + inset, r.top - inset);
      return r.region;
    }
  }
  double rx, ry;
  const int real = find_real_port_pos(pin, port, &rx, &ry);
  *x = nearest(rx), *y = nearest(ry);
  if (real >= 1 && !flat_region(real)) return real;
  const bool along_x = along_x_gap(regionsG[gap]);
  const int row = pin->inst ? pin->inst->row : 0, at = along_x ? *x : *y;
  int found = 0;
  for (int direction : along_x ? std::vector{DIR_BELOW, DIR_ABOVE} : std::vector{DIR_LEFT, DIR_RIGHT})
    for (int n : side_regions(gap, direction)) {
      const RREGION *r = regionsG[n];
      if (flat_region(n) || at < nearest(along_x ? r->x1 : r->y1) || at > nearest(along_x ? r->x2 : r->y2)) continue;
      if (row > 0 && int(r->row) == row) return n;
      if (!found) found = n;
    }
  return found;
}

// The row box of a row pin whose port lies in `region` on its row's edge,
// beyond the row, with the pin's shape point; 0 for any other.  A channel
// between rows on both sides takes its row pins itself, and a gap is
// gap_pin_box's.
int edge_pin_row(YGPIN *pin, int port, int region, int *x, int *y) {
  const int row = pin->inst ? pgpin(pin)->row : 0;
  if (region < 1 || region > num_regsG || flat_region(region) || row < 1 || row > numRowsG) return 0;
  const RREGION *c = regionsG[region];
  YRECT area;
  if (c->type == REGION_ROW || c->object ||
      ((c->type == REGION_HCHANNEL || c->type == REGION_VCHANNEL) && find_virtual_area(region, &area)))
    return 0;
  // The row's integer box, onto which the tables move the ports: the
  // regions beside it may share a unit with it.
  const PROW &r = prow(row);
  int px, py;
  find_port_pos(pin, port, &px, &py);
  const bool on_edge = row_vertical(barrayG[row]) ? px == r.left || px == r.right : py == r.bottom || py == r.top;
  double rx, ry;
  if (!on_edge || r.region == region || find_real_port_pos(pin, port, &rx, &ry) != r.region) return 0;
  *x = nearest(rx), *y = nearest(ry);
  return r.region;
}

// A route crossing the gap at column c on the layer: its piece in the gap
// spans the gap, and box `box` beside it gets the point on its facing side.
void add_gap_crossing(int net, int gap, int box, int layer, int c, bool span) {
  const RREGION *g = regionsG[gap], *r = regionsG[box];
  const bool along_x = along_x_gap(g);
  if (span)
    add_piece(net, gap, layer, along_x ? c : nearest(g->x1), along_x ? nearest(g->y1) : c,
              along_x ? c : nearest(g->x2), along_x ? nearest(g->y2) : c);
  const int edge = along_x ? nearest(r->y1 >= g->y1 ? r->y1 : r->y2) : nearest(r->x1 >= g->x1 ? r->x1 : r->x2);
  add_piece(net, box, layer, along_x ? c : edge, along_x ? edge : c, along_x ? c : edge, along_x ? edge : c);
}

// A segment whose two pins lie in one gap with its route, if any, in the
// gap alone, the pins being pins of two boxes across it: the route crosses
// from one box to the other midway between them, a piece spanning the gap
// and a point on either box's side.
void add_gap_segment_pieces(int net) {
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    if (!s->node1->inst || is_steiner(s->node1) || !s->node2->inst || is_steiner(s->node2)) continue;
    int p1, p2, x1, y1, x2, y2;
    segment_ports(s, &p1, &p2);
    p1 = std::max(p1, 1), p2 = std::max(p2, 1);
    const int gap = find_port_pos(s->node1, p1, &x1, &y1);
    if (gap < 1 || gap > num_regsG || !flat_region(gap) || find_port_pos(s->node2, p2, &x2, &y2) != gap) continue;
    if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
      if (std::any_of(route->begin(), route->end(), [&](const RSEG *p) { return rseg_region(*p) != gap; })) continue;
    int rx, ry;
    const int a = gap_pin_box(s->node1, p1, gap, &rx, &ry), b = gap_pin_box(s->node2, p2, gap, &rx, &ry);
    const bool along_x = along_x_gap(regionsG[gap]);
    const int layer = gap_layer(along_x);
    if (!a || !b || a == b || !layer) continue;
    const int c = along_x ? (x1 + x2) / 2 : (y1 + y2) / 2;
    add_gap_crossing(net, gap, a, layer, c, true);
    add_gap_crossing(net, gap, b, layer, c, false);
  }
}

// The side of box r that faces the gap it lies beside in the direction.
int facing_side(const RREGION *r, int direction) {
  switch (direction) {
    case DIR_ABOVE: return nearest(r->y1);
    case DIR_BELOW: return nearest(r->y2);
    case DIR_RIGHT: return nearest(r->x1);
    default: return nearest(r->x2);
  }
}

// A route from a pin in a gap running along the gap out through its end,
// into the region there: the gap holds no wire, so the stretch runs along
// the facing sides of the boxes on the pin's side of the gap, box after box
// (the pin's row, then the io space beside it), and steps into the end
// region at the last one's side.
void run_to_gap_end(int net, int gap, int box, int layer, const RSEG &p, int from) {
  const RREGION *g = regionsG[gap];
  const bool along_x = along_x_gap(g);
  const int lo = along_x ? std::min(p.x1, p.x2) : std::min(p.y1, p.y2);
  const int hi = along_x ? std::max(p.x1, p.x2) : std::max(p.y1, p.y2);
  const bool to_high = from - lo < hi - from;
  const int end = to_high ? hi : lo;
  if (to_high ? end < nearest(along_x ? g->x2 : g->y2) : end > nearest(along_x ? g->x1 : g->y1)) return;
  const RSEG tip{0, along_x ? end : p.x1, along_x ? p.y1 : end, along_x ? end : p.x1, along_x ? p.y1 : end};
  int beyond = 0;
  for (int t : side_regions(gap, along_x ? (to_high ? DIR_RIGHT : DIR_LEFT) : (to_high ? DIR_ABOVE : DIR_BELOW)))
    if (const RDETAIL *f = flat_region(t) ? nullptr : find_detail_in_region(t, layer, net))
      if (std::any_of(f->pieces.begin(), f->pieces.end(), [&](const RSEG *q) { return meet(q, &tip); })) beyond = t;
  if (!beyond) return;
  const RREGION *k = regionsG[box];
  const int direction = along_x ? (k->y1 >= g->y1 ? DIR_ABOVE : DIR_BELOW) : (k->x1 >= g->x1 ? DIR_RIGHT : DIR_LEFT);
  const int a1 = std::min(from, end), a2 = std::max(from, end);
  std::optional<int> edge;  // the facing side of the box at the end
  for (int b : side_regions(gap, direction)) {
    const RREGION *r = regionsG[b];
    const int s1 = std::max(a1, nearest(along_x ? r->x1 : r->y1)), s2 = std::min(a2, nearest(along_x ? r->x2 : r->y2));
    if (flat_region(b) || s1 > s2) continue;
    const int c = facing_side(r, direction);
    if (along_x)
      add_piece(net, b, layer, s1, c, s2, c);
    else
      add_piece(net, b, layer, c, s1, c, s2);
    if (s1 <= end && end <= s2) edge = c;
  }
  if (!edge) return;
  const int x = along_x ? end : *edge, y = along_x ? *edge : end;
  add_piece(net, beyond, layer, x, y, x, y);
}

// A pin whose port lies in a gap is its box's pin (gap_pin_box); where its
// route crosses the gap into the box across, the gap's piece spans the gap
// and the pin's box gets the point where the piece meets it, so that the
// crossing lies on the boxes' shared side.  Where the route runs along the
// gap out of its end, it runs along the boxes beside it (run_to_gap_end).
void add_gap_pin_pieces() {
  for (int net = 1; net <= numnetsG; net++) add_gap_segment_pieces(net);
  for (int net = 1; net <= numnetsG; net++)
    for_each_pin_end(net, [&](YGPIN *pin, int port) {
      int px, py;
      const int gap = find_port_pos(pin, port, &px, &py);
      if (gap < 1 || gap > num_regsG || !flat_region(gap)) return;
      int x, y;
      const int box = gap_pin_box(pin, port, gap, &x, &y);
      if (!box) return;
      const RREGION *g = regionsG[gap];
      const bool along_x = along_x_gap(g);
      const RSEG at{0, px, py, px, py};
      for (int layer = 1; layer <= techG->num_routing; layer++) {
        const RDETAIL *d = find_detail_in_region(gap, layer, net);
        if (!d) continue;
        if (horizontal(layer) == along_x) {
          // The gap is thinner than a wire: a stretch past the pin's
          // column reaches the pin, on its layer or through a via stack.
          const RSEG column = along_x ? RSEG{0, px, nearest(g->y1), px, nearest(g->y2)}
                                      : RSEG{0, nearest(g->x1), py, nearest(g->x2), py};
          for (const RSEG *p : std::vector<RSEG *>(d->pieces))
            if (meet(p, &column)) run_to_gap_end(net, gap, box, layer, *p, along_x ? px : py);
          continue;
        }
        for (const RSEG *p : std::vector<RSEG *>(d->pieces)) {
          if (!meet(p, &at)) continue;
          // A piece from the pin's point to a point of the box across at
          // another column (it runs along the gap as it crosses) crosses
          // at its far end's column.
          const int near = along_x ? p->x1 : p->y1, other = along_x ? p->x2 : p->y2;
          for (int c : {near, other}) {
            const RSEG span = along_x ? RSEG{0, c, nearest(g->y1), c, nearest(g->y2)}
                                      : RSEG{0, nearest(g->x1), c, nearest(g->x2), c};
            auto reached = [&](int t) {
              const RDETAIL *f = find_detail_in_region(t, layer, net);
              return f && std::any_of(f->pieces.begin(), f->pieces.end(), [&](const RSEG *q) { return meet(q, &span); });
            };
            if (reached(box)) break;
            bool across = false;
            for (int direction : along_x ? std::vector{DIR_ABOVE, DIR_BELOW} : std::vector{DIR_RIGHT, DIR_LEFT})
              for (int t : side_regions(gap, direction)) across |= t != box && !flat_region(t) && reached(t);
            if (across) {
              add_gap_crossing(net, gap, box, layer, c, true);
              break;
            }
            if (other == near) break;
          }
        }
      }
    }, true);
}

// A row pin whose port lies on its row's edge in a channel with room for
// wires is a pin of its row's box at its shape (edge_pin_row): the channel's
// frame keeps the edge free, so where the net's route reaches the port, it
// crosses the edge there on the first layer across the edge (the channel's
// piece reaches the shared side, where the row's box holds the point) and
// runs in the row's box to the shape.
void add_edge_pin_pieces() {
  std::set<std::pair<YGPIN *, int>> seen;
  for (int net = 1; net <= numnetsG; net++)
    for_each_pin_end(net, [&](YGPIN *pin, int port) {
      if (!seen.insert({pin, port}).second) return;
      int px, py, x, y;
      const int region = find_port_pos(pin, port, &px, &py);
      const int row = edge_pin_row(pin, port, region, &x, &y);
      const int layer = row ? gap_layer(along_x_gap(regionsG[row])) : 0;
      if (!layer) return;
      const RSEG at{0, px, py, px, py};
      bool reached = false;
      for (int l = 1; l <= techG->num_routing && !reached; l++)
        if (const RDETAIL *d = find_detail_in_region(region, l, net))
          reached = std::any_of(d->pieces.begin(), d->pieces.end(), [&](const RSEG *p) { return meet(p, &at); });
      if (!reached) return;
      // The channel's piece runs from the port to the side it shares with
      // the row, which the port may lie a unit off.
      const RREGION *c = regionsG[region], *b = regionsG[row];
      if (along_x_gap(b)) {
        const int side = nearest(c->y1 < b->y1 ? c->y2 : c->y1);
        add_piece(net, region, layer, px, py, px, side);
        add_piece(net, row, layer, px, side, px, side);
      } else {
        const int side = nearest(c->x1 < b->x1 ? c->x2 : c->x1);
        add_piece(net, region, layer, px, py, side, py);
        add_piece(net, row, layer, side, py, side, py);
      }
    }, true);
}

// A route running along a gap, which holds no wire, runs in the box beside
// the gap that spans that stretch, on the side where the route leaves the
// gap into box `to` at the point `via`; when that box is not `to` itself,
// the route turns into `to` at their shared corner.
void go_along(int net, int gap, int to, int layer, int direction, const RSEG &along, const RSEG &via) {
  const bool along_x = horizontal(layer);
  const int a1 = along_x ? std::min(along.x1, along.x2) : std::min(along.y1, along.y2);
  const int a2 = along_x ? std::max(along.x1, along.x2) : std::max(along.y1, along.y2);
  const int at = along_x ? via.x1 : via.y1;
  for (int b : side_regions(gap, direction)) {
    const RREGION *r = regionsG[b];
    const int lo = nearest(along_x ? r->x1 : r->y1), hi = nearest(along_x ? r->x2 : r->y2);
    if (flat_region(b) || lo > a1 || hi < a2 || (b != to && at != lo && at != hi)) continue;
    const int c = facing_side(r, direction);
    if (along_x)
      add_piece(net, b, layer, a1, c, a2, c);
    else
      add_piece(net, b, layer, c, a1, c, a2);
    // Where the stretch ends at the box's end, the route came in from the
    // box beyond on another layer; it steps onto this one there.
    for (auto [end, side] : {std::pair{a1, LOW}, std::pair{a2, HIGH}}) {
      if (end != (side == LOW ? lo : hi)) continue;
      const RSEG point{0, along_x ? end : c, along_x ? c : end, along_x ? end : c, along_x ? c : end};
      for (int e : side_regions(b, side_direction(layer, side))) {
        if (flat_region(e)) continue;
        const RDETAIL *here = find_detail_in_region(e, layer, net);
        bool on_layer = false, reached = false;
        for (int l = 1; l <= techG->num_routing; l++)
          if (const RDETAIL *d = find_detail_in_region(e, l, net))
            for (const RSEG *q : d->pieces) (d == here ? on_layer : reached) |= meet(q, &point);
        if (reached && !on_layer) add_piece(net, e, layer, point.x1, point.y1, point.x1, point.y1);
      }
    }
    if (b == to) return;
    const int t = facing_side(regionsG[to], direction);
    if (along_x)
      add_piece(net, to, layer, at, t, at, t);
    else
      add_piece(net, to, layer, t, at, t, at);
    return;
  }
}

void add_along_pieces() {
  for (int n = 1; n <= num_regsG; n++) {
    if (!flat_region(n)) continue;
    const RREGION *gap = regionsG[n];
    const bool along_x = gap->x2 - gap->x1 > gap->y2 - gap->y1;
    for (int layer = 1; layer <= techG->num_routing; layer++) {
      if (horizontal(layer) != along_x) continue;
      for (const RDETAIL &d : regionsG[n]->details[static_cast<size_t>(layer)])
        for (const RSEG *g : d.pieces) {
          if (along_x ? g->x1 == g->x2 : g->y1 == g->y2) continue;
          // Where the route leaves the gap: on a crossing layer, into a box beyond.
          for (int via = 1; via <= techG->num_routing; via++) {
            const RDETAIL *v = horizontal(via) == along_x ? nullptr : find_detail_in_region(n, via, d.net);
            if (!v) continue;
            for (const RSEG *p : v->pieces) {
              if (!meet(p, g)) continue;
              for (int direction : along_x ? std::vector{DIR_ABOVE, DIR_BELOW} : std::vector{DIR_RIGHT, DIR_LEFT})
                for (int t : side_regions(n, direction)) {
                  const RDETAIL *f = flat_region(t) ? nullptr : find_detail_in_region(t, via, d.net);
                  if (f && std::any_of(f->pieces.begin(), f->pieces.end(), [&](const RSEG *q) { return meet(q, p); }))
                    go_along(d.net, n, t, layer, direction, *g, *p);
                }
            }
          }
        }
    }
  }
}

// The corner box k shares with the box t beside it, at k's bound `at`
// along the layer's direction.
RSEG corner_of(const RREGION *k, const RREGION *t, int layer, double at) {
  const bool across_x = !horizontal(layer);
  const int side_at = nearest(across_x ? (k->x1 < t->x1 ? k->x2 : k->x1) : (k->y1 < t->y1 ? k->y2 : k->y1));
  const int x = across_x ? side_at : nearest(at), y = across_x ? nearest(at) : side_at;
  return {0, x, y, x, y};
}

// Whether box t lies beside box r across the layer's direction.
bool beside(int r, int t, int layer) {
  for (int d : horizontal(layer) ? std::vector{DIR_BELOW, DIR_ABOVE} : std::vector{DIR_LEFT, DIR_RIGHT}) {
    const std::vector<int> next = side_regions(r, d);
    if (std::find(next.begin(), next.end(), t) != next.end()) return true;
  }
  return false;
}

// Two boxes side by side on one side of a gap, whose route on a layer
// along their shared side runs into the gap and back out into the other:
// no crossing of that layer joins them.  The route turns at their corner
// by the gap onto the next layer across, the one a piece of either box
// leaves the corner on, into the other box.
bool turn_beside(int net, int r, int t, int layer, int direction) {
  const RREGION *a = regionsG[r];
  const bool towards_high = direction == DIR_ABOVE || direction == DIR_RIGHT;
  const RSEG corner =
      corner_of(a, regionsG[t], layer, horizontal(layer) ? (towards_high ? a->x2 : a->x1) : (towards_high ? a->y2 : a->y1));
  for (int hop : {layer - 1, layer + 1}) {
    if (hop < 1 || hop > techG->num_routing || horizontal(hop) == horizontal(layer)) continue;
    for (auto [have, lack] : {std::pair{r, t}, std::pair{t, r}}) {
      const RDETAIL *f = find_detail_in_region(have, hop, net);
      if (!f || std::none_of(f->pieces.begin(), f->pieces.end(), [&](const RSEG *p) { return meet(p, &corner); }))
        continue;
      add_piece(net, lack, hop, corner.x1, corner.y1, corner.x1, corner.y1);
      return true;
    }
  }
  return false;
}

// A route crossing a gap from one box into one beyond that it meets only
// at a corner has no coordinate in both spans.  It goes round the corner
// through the box across the gap from the first, which meets the second
// side by side: on its layer into that box, and on the layer the second
// box's piece leaves the corner on from there into the second.  The pieces
// in the box between are the corner point on both layers.  A route that
// stays on its layer through the corner (`stays`) turns in the box between
// onto the next layer across, and the second box gets the corner point on
// that layer too.
bool go_round(int net, int from, int gap, int to, int layer, int direction, bool stays) {
  const bool across_x = !horizontal(layer);  // the boxes beyond the gap lie side by side along x
  const RREGION *t = regionsG[to];
  for (int c : side_regions(gap, direction)) {
    if (c == to || flat_region(c) || !share_span(net, from, c, layer)) continue;
    const RREGION *k = regionsG[c];
    const std::vector<int> beside = side_regions(to, across_x ? (k->x1 < t->x1 ? DIR_LEFT : DIR_RIGHT)
                                                              : (k->y1 < t->y1 ? DIR_BELOW : DIR_ABOVE));
    if (std::find(beside.begin(), beside.end(), c) == beside.end()) continue;
    const bool towards_high = direction == DIR_ABOVE || direction == DIR_RIGHT;
    const RSEG corner = corner_of(k, t, layer, across_x ? (towards_high ? k->y1 : k->y2) : (towards_high ? k->x1 : k->x2));
    const int x = corner.x1, y = corner.y1;
    for (int hop : {layer - 1, layer + 1}) {
      if (hop < 1 || hop > techG->num_routing || horizontal(hop) == horizontal(layer)) continue;
      const RDETAIL *f = find_detail_in_region(to, hop, net);
      if (stays)
        add_piece(net, to, hop, x, y, x, y);
      else if (!f || std::none_of(f->pieces.begin(), f->pieces.end(), [&](const RSEG *p) { return meet(p, &corner); }))
        continue;
      add_piece(net, c, layer, x, y, x, y);
      add_piece(net, c, hop, x, y, x, y);
      return true;
    }
  }
  return false;
}

// How far the net's pieces in the gap that meet the entry's run within
// the region's span.
int run_in_span(const RDETAIL *gap, const RDETAIL &e, int region, int layer) {
  const BOUNDS b = bounds(region, layer);
  int run = 0;
  for (const RSEG *g : gap->pieces) {
    if (std::none_of(e.pieces.begin(), e.pieces.end(), [&](const RSEG *p) { return meet(p, g); })) continue;
    const int lo = horizontal(layer) ? std::min(g->y1, g->y2) : std::min(g->x1, g->x2);
    const int hi = horizontal(layer) ? std::max(g->y1, g->y2) : std::max(g->x1, g->x2);
    run += std::max(0, std::min(hi, b.hi) - std::max(lo, b.lo));
  }
  return run;
}

// Routes that change layers at a corner are mended first, so that one
// staying on its layer turns only where neither way round has a piece
// leaving the corner on a layer across.
void add_corner_pieces() {
  cornersG.clear();
  for (bool stays : {false, true})
    for (int r = 1; r <= num_regsG; r++) {
      if (flat_region(r)) continue;
      for (int layer = 1; layer <= techG->num_routing; layer++)
        for (size_t i = 0; i < regionsG[r]->details[static_cast<size_t>(layer)].size(); i++) {
          const RDETAIL &e = regionsG[r]->details[static_cast<size_t>(layer)][i];
          const int net = e.net;
          for (int side : {LOW, HIGH}) {
            const int direction = side_direction(layer, side);
            for (int n : side_regions(r, direction)) {
              const RDETAIL *gap = flat_region(n) ? find_detail_in_region(n, layer, net) : nullptr;
              if (!gap) continue;
              // Whether the route joins this entry to the net's entry f of box m through the gap, not yet mended.
              auto joined = [&](const RDETAIL *f, int m) {
                if (!f || cornersG.count({net, std::min(r, m), std::max(r, m)})) return false;
                for (const RSEG *a : e.pieces)
                  for (const RSEG *c : f->pieces)
                    if (joining(a, c, gap)) return true;
                return false;
              };
              for (int m : side_regions(n, direction)) {
                const RDETAIL *f = flat_region(m) || share_span(net, r, m, layer) ? nullptr : find_detail_in_region(m, layer, net);
                if (!joined(f, m)) continue;
                // A route staying on its layer goes round through the box
                // beside the end along whose span it runs in the gap.
                const bool back = stays && run_in_span(gap, *f, m, layer) > run_in_span(gap, e, r, layer);
                auto round = [&](bool reverse) {
                  return reverse ? go_round(net, m, n, r, layer, side_direction(layer, other_side(side)), stays)
                                 : go_round(net, r, n, m, layer, direction, stays);
                };
                if (round(back) || (stays && round(!back))) cornersG.insert({net, std::min(r, m), std::max(r, m)});
              }
              if (stays) continue;
              for (int t : side_regions(n, side_direction(layer, other_side(side)))) {
                const RDETAIL *f = t == r || flat_region(t) || !beside(r, t, layer) ? nullptr : find_detail_in_region(t, layer, net);
                if (joined(f, t) && turn_beside(net, r, t, layer, direction)) cornersG.insert({net, std::min(r, t), std::max(r, t)});
              }
            }
          }
        }
    }
}

}  // namespace

int pin_box(YGPIN *pin, int port, int *x, int *y) {
  const int region = find_port_pos(pin, port, x, y);
  if (region < 1 || region > num_regsG) return region;
  if (flat_region(region)) return gap_pin_box(pin, port, region, x, y);
  const int row = edge_pin_row(pin, port, region, x, y);
  return row ? row : region;
}

void each_feed_end(const std::function<void(int, const YRECT &, int)> &f) {
  for (int net = 1; net <= numnetsG; net++)
    for_each_pin_end(net, [&](YGPIN *pin, int port) {
      if (!otc_fixed_pin(pin) || !pin->mpin) return;
      const int layer = feed_layer(pin, port_layer(pin->mpin, port));
      int x, y;
      if (layer < 1 || layer > techG->num_routing || pin_box(pin, port, &x, &y) < 1) return;
      const double h = techG->half_width[layer];
      f(layer, YRECT{x - h, y - h, x + h, y + h}, net);
    }, true);
}

int feed_layer(const YGPIN *pin, int layer) {
  auto at = feed_layersG.find(pin);
  return at == feed_layersG.end() ? layer : at->second;
}

std::vector<RDETAIL> *region_details(int region, int layer) {
  if (region < 1 || region > num_regsG) return nullptr;
  RREGION *r = regionsG[region];
  if (layer < 1 || layer >= static_cast<int>(r->details.size())) return nullptr;
  return &r->details[layer];
}

int find_net_in_region(int region, int layer, int net) {
  const std::vector<RDETAIL> *list = region_details(region, layer);
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); i++)
    if ((*list)[i].net == net) return static_cast<int>(i) + 1;
  return 0;
}

RDETAIL *find_detail_in_region(int region, int layer, int net) {
  const int k = find_net_in_region(region, layer, net);
  return k ? &regionsG[region]->details[layer][k - 1] : nullptr;
}

void add_detail_piece(int net, RSEG *piece) {
  std::vector<RDETAIL> *list = region_details(rseg_region(*piece), rseg_layer(*piece));
  if (!list) return;
  if (RDETAIL *e = find_detail_in_region(rseg_region(*piece), rseg_layer(*piece), net))
    e->pieces.push_back(piece);
  else
    list->push_back(RDETAIL{{piece}, net, 0, 0, 0, {}});
}

void for_each_pin_end(int net, const std::function<void(YGPIN *, int)> &f, bool plain) {
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    if (!plain && !cseg_route(s->cseg)) continue;
    int p1, p2;
    segment_ports(s, &p1, &p2);
    if (s->node1->inst && !is_steiner(s->node1)) f(s->node1, std::max(p1, 1));
    if (s->node2->inst && !is_steiner(s->node2)) f(s->node2, std::max(p2, 1));
  }
}

void build_detail_structures() {
  for (int r = 1; r <= num_regsG; r++) regionsG[r]->details.assign(techG->num_routing + 1, {});
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
      if (std::vector<RSEG *> *route = cseg_route(s->cseg))
        for (RSEG *p : *route) add_detail_piece(net, p);
  add_feed_pieces();
  add_gap_pin_pieces();
  add_edge_pin_pieces();
}

void determine_passthrus(int net) {
  std::vector<std::pair<int, RDETAIL *>> mine;  // (region, entry) with the layer below
  std::vector<int> layers;
  auto visit = [&](const RSEG *p) {
    const int r = rseg_region(*p), l = rseg_layer(*p);
    if (r < 1 || r > num_regsG || l < 1 || l > techG->num_routing) return;
    RDETAIL *e = find_detail_in_region(r, l, net);
    if (!e) {
      Ymessage_print(YMSG_ERROR, "determine_passthrus", "Couldn't find matching detail for rptr\n");
      return;
    }
    if (flat_region(r) || std::find(mine.begin(), mine.end(), std::pair{r, e}) != mine.end()) return;
    mine.push_back({r, e});
    layers.push_back(l);
    e->crossings.clear();
    e->flags &= ~(DETAIL_LOW | DETAIL_HIGH);
  };
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
    if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
      for (const RSEG *p : *route) visit(p);
  if (net < static_cast<int>(net_addedG.size()))
    for (const RSEG *p : net_addedG[static_cast<size_t>(net)]) visit(p);
  for (size_t i = 0; i < mine.size(); i++) find_crossings(mine[i].first, layers[i], mine[i].second);
  // Each crossing with its partner, the neighbour's crossing back: the
  // k-th of a side into one neighbour with the k-th coming back.
  for (size_t i = 0; i < mine.size(); i++) {
    std::vector<RCROSSING> &list = mine[i].second->crossings;
    for (size_t a = 0; a < list.size(); a++) {
      RCROSSING &c = list[a];
      const auto same = [&](const RCROSSING &o) { return o.side == c.side && o.region == c.region; };
      long k = std::count_if(list.begin(), list.begin() + static_cast<long>(a), same);
      RDETAIL &f = regionsG[c.region]->details[layers[i]][c.entry - 1];
      for (size_t j = 0; j < f.crossings.size(); j++)
        if (f.crossings[j].side == other_side(c.side) && f.crossings[j].region == mine[i].first && k-- == 0)
          c.partner = static_cast<int>(j);
    }
  }
}

void route_in_lone_channels() {
  std::vector<char> marked(num_regsG + 1, 0);
  bool any = false;
  for (int r = 1; r <= num_regsG; r++) {
    const int type = regionsG[r]->type;
    YRECT area;
    if ((type == REGION_HCHANNEL || type == REGION_VCHANNEL) && !find_virtual_area(r, &area)) marked[r] = any = true;
  }
  if (!any) return;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) {
      if (seg->flags & SEG_COMPLEX) continue;
      int p1, p2, x1, y1, x2, y2;
      segment_ports(seg, &p1, &p2);
      const int region = find_port_pos(seg->node1, p1, &x1, &y1);
      if (region < 1 || region > num_regsG || !marked[region] || find_port_pos(seg->node2, p2, &x2, &y2) != region)
        continue;
      convert_segment_to_complex(seg, region, x1, y1, x2, y2);
    }
}

void detail_route() {
  Ymessage_print(YMSG_PLAIN, "detail_route", "Switchbox decomposition.\n");
  // Without a global routing (icdetail before icglobal_route) there is
  // nothing to cut.
  if (techG && regionsG && num_regsG > 0 && netsegHeadG) {
    route_in_lone_channels();
    build_detail_structures();
    add_along_pieces();
    add_corner_pieces();
    collect_shapes();
    for (int net = 1; net <= numnetsG; net++) determine_passthrus(net);
    spread_full_sides();
    for (int net = 1; net <= numnetsG; net++) for_each_pin_end(net, align_otc_pin, true);
    std::vector<WORKITEM> items;
    for (int r = 1; r <= num_regsG; r++)
      for (int l = 1; l <= techG->num_routing; l++) {
        const std::vector<RDETAIL> &list = regionsG[r]->details[l];
        if (list.empty()) continue;
        WORKITEM w{r, l, 0, 0};
        for (const RDETAIL &e : list) w.count += !(e.flags & DETAIL_FIXED);
        if (w.count) w.score = item_score(r, l);
        items.push_back(w);
      }
    std::stable_sort(items.begin(), items.end(), [](const WORKITEM &a, const WORKITEM &b) {
      return a.score != b.score ? a.score > b.score : a.count > b.count;
    });
    for (const WORKITEM &w : items) fix_positions(w);
    shapesG.clear();
    side_shapesG.clear();
    off_tracksG.clear();
  }
  output_switchboxes();
  feed_layersG.clear();
}
