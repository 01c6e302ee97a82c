// The minimum jog rule: a step in a wire's outline whose short side is
// below the layer's minimum jog while its long side is below the wire
// width.  The check reports the tiles with such steps; the jog fill fills
// the space beside each step with the tile's metal where that keeps the
// spacing from other nets, pass after pass, as long as a pass fills
// anything (20 passes at most).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

using JogQuery = int (*)(YTILE *, YRECT *, YTILE_UNIFORM);
// The order the jogs of a tile are asked in: two per side, top, bottom,
// right, left.
constexpr JogQuery kJogs[] = {Ytile_jogarea_topright, Ytile_jogarea_topleft,   Ytile_jogarea_bottomright,
                              Ytile_jogarea_bottomleft, Ytile_jogarea_righttop, Ytile_jogarea_rightbottom,
                              Ytile_jogarea_lefttop, Ytile_jogarea_leftbottom};

double min_jog(int layer) {
  RouterTech *t = router_tech();
  return t->min_jog ? t->min_jog[layer] : 0;
}

// The jog length of a failing jog area (its shorter side), or 0 when the
// area passes.
double failing_jog(const YRECT &area, int layer) {
  const double w = area.x2 - area.x1, h = area.y2 - area.y1;
  const double s = h < w ? h : w, l = h < w ? w : h;
  return s < min_jog(layer) && l < router_tech()->width[layer] ? s : 0;
}

// Calls fn(area, side, length) for every failing jog area of the tile (in
// the caller's coordinates), in order; side is the query's position in
// kJogs.
template <typename F>
void for_failing_jogs(YTILEPLANE *plane, YTILE *tile, int layer, F fn) {
  for (int q = 0; q < 8; q++) {
    YRECT a;
    if (!kJogs[q](tile, &a, fat_tile_cmp)) continue;
    if (plane->transposed) a = {a.y1, a.x1, a.y2, a.x2};
    if (double s = failing_jog(a, layer); s > 0) fn(a, q, s);
  }
}

double below(double v) { return std::nextafter(v, -INFINITY); }

// How far from the line `from`, going up (or right) or down across the
// side, the net's metal keeps its end along the side at `end` (the metal
// lying below `end` when `inside_below`): the step's other side, measured
// over however many tiles the plane split that metal into.
double riser(YTILEPLANE *plane, TILEDATA *d, bool across_y, double end, bool inside_below, double from, bool up) {
  const double along = inside_below ? below(end) : end;
  double at = from;
  for (;;) {
    const double across = up ? at : below(at);
    double x = across_y ? along : across, y = across_y ? across : along;
    if (plane->transposed) std::swap(x, y);
    YTILE *o = Ytile_find(plane, x, y);
    if (!o || !o->data || data_of(o)->net != d->net || fat_tile_cmp(d, o->data) != 1) return at - from;
    YRECT n;
    Ytile_rect_orient(plane, o, &n);
    if ((across_y ? (inside_below ? n.x2 : n.x1) : (inside_below ? n.y2 : n.y1)) != end) return at - from;
    at = up ? (across_y ? n.y2 : n.x2) : (across_y ? n.y1 : n.x1);
  }
}

// The space that removes a step: a jog area is the part of the one wire
// that reaches past the other's end, so the fill is that stretch beside
// the other wire's end, as far across as that end runs in the net's metal
// (a tile's own thickness would make a sliver where the plane split the
// metal).  Answers false when there is nothing beside the end to fill.
bool step_fill(YTILEPLANE *plane, YTILE *tile, const YRECT &r, const YRECT &a, int query, YRECT *fill) {
  const int side = query / 2;  // top, bottom, right, left
  const bool across_y = side < 2, inside_below = query % 2 == 0;
  const double from = side == 0 ? r.y2 : side == 1 ? r.y1 : side == 2 ? r.x2 : r.x1;
  // Beside the tile's end when the other wire reaches out, else beside
  // the other wire's.
  const bool other_out = side == 0 ? a.y1 >= r.y2 : side == 1 ? a.y2 <= r.y1 : side == 2 ? a.x1 >= r.x2 : a.x2 <= r.x1;
  const bool up = (side % 2 == 0) != other_out;
  const double end = across_y ? (inside_below ? a.x1 : a.x2) : (inside_below ? a.y1 : a.y2);
  const double run = riser(plane, data_of(tile), across_y, end, inside_below, from, up);
  const double c1 = std::min(from, from + run), c2 = std::max(from, from + run);
  *fill = across_y ? YRECT{a.x1, c1, a.x2, c2} : YRECT{c1, a.y1, c2, a.y2};
  return run != 0;
}

// A fill keeps the layer's spacing from the metal of every other net and
// from obstacles: beside another net's pin a step is left as it is.
bool keeps_spacing(YTILEPLANE *plane, const YRECT &fill, int layer, int net) {
  const double s = router_tech()->spacing[layer] - router_tech()->eps;
  bool clear = true;
  for_tiles(plane, YRECT{fill.x1 - s, fill.y1 - s, fill.x2 + s, fill.y2 + s}, [&](YTILE *t, const YRECT &) {
    clear = !t->data || data_of(t)->net == net;
    return clear;
  });
  return clear;
}

// One layer's jog fill passes: the fills found by a walk are added after
// it.  Answers the fills and sets the pass counter (21 when the twentieth
// pass still filled).
int fill_layer(int layer, int *passes) {
  YTILEPLANE *plane = rtilesG[layer];
  std::vector<std::pair<YRECT, TILEDATA *>> fills;
  int total = 0, pass = 1;
  for (; pass <= 20; pass++) {
    fills.clear();
    for_tiles(plane, kWholePlane, [&](YTILE *t, const YRECT &r) {
      if (t->data && data_of(t)->net)
        for_failing_jogs(plane, t, layer, [&](const YRECT &a, int q, double) {
          if (YRECT f; step_fill(plane, t, r, a, q, &f)) fills.push_back({f, data_of(t)});
        });
      return true;
    });
    // A fill goes only into space: one that finds none fills nothing.
    int filled = 0;
    for (auto &[area, d] : fills)
      if (keeps_spacing(plane, area, layer, d->net))
        filled += tile_create_back(1, PLANE_REAL, layer, &area, d->net, d->flags, 0);
    if (!filled) break;
    total += filled;
  }
  *passes = pass;
  return total;
}

}  // namespace

int verify_minjog(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  RouterTech *t = router_tech();
  if (!(emodeG & EMODE_MINJOG) || !t->min_jog) return 0;
  int layers = 0;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (min_jog(layer) <= 0) continue;
    YTILEPLANE *plane = planes[layer];
    int found = 0;
    for_data_tiles(planes, layer, layer, net, [&](int, YTILE *tile, const YRECT &r) {
      TILEDATA *d = data_of(tile);
      if (!d->net) return;
      double length = 0;
      for_failing_jogs(plane, tile, layer, [&](const YRECT &, int, double s) { length = s; });
      if (length <= 0) return;
      found = 1;
      verify_add_net(nets, d->net);
      if (store) {
        RouterViolation *v = verify_new_violation(store, VIO_MINJOG);
        v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
        v->data1 = d, v->rlayer1 = layer, v->value = length;
        verify_store_add(store, &r, v);
      } else if (!nets) {
        Ymessage_print2(YMSG_ERROR, "verify_minjog", "net:%s (%d) jog:%s required:%s layer:%s\n",
                        full_netname(d->net), d->net, verify_length(length).c_str(),
                        verify_length(min_jog(layer)).c_str(), router_layer_name(layer));
        verify_print_position(r, false);
      }
    });
    layers += found;
  }
  return layers;
}

int jog_fill(int) {
  RouterTech *t = router_tech();
  if (!t->min_jog) return 0;
  bool filled = false;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (min_jog(layer) <= 0) continue;
    int passes = 0;
    const int total = fill_layer(layer, &passes);
    if (!total) continue;
    filled = true;
    Ymessage_print2(YMSG_PLAIN, "jogfill_layer", "%d jogs filled on layer:%s iterations:%d\n", total,
                    router_layer_name(layer), passes);
  }
  if (filled) convert_to_contours(nullptr);
  return 0;
}
