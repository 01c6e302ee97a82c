// Grid extraction: each routing layer's grid offsets taken from where wires
// could land on the nets' pins, reduced modulo the layer's pitch, at the
// offset on which the most pin positions fall; and the conversions of a
// coordinate to a grid column or row.
#include <cmath>
#include <vector>

#include "grid.h"
#include "yscale.h"
#include "yscan.h"
#include "ystructure_net.h"
#include "ymessage.h"

namespace {

// Collects votes on where wire centre lines could pass the pins, in one accumulator per routing
// layer and axis, and writes the winning offsets into the technology's layer grids.
// grid_extraction drives it: sample_port votes for each pin tile of the nets, then set_layer_axis
// settles each axis. A layer without votes may copy another layer's offset, so the order in which
// layers are set matters. x2grid and y2grid read the same layer grids to turn a coordinate into an
// index.
RouterTech *tech() { return router_tech(); }

using Accumulators = std::vector<YSCANVOTES>;  // 1..nrouting

// One sample [a, b] of a layer's axis with pitch p (negative: the layer's
// technology pitch).
void add_sample(YSCANVOTES &acc, int layer, double a, double b, double p) {
  Yscan_vote(&acc, a, b, p < 0 ? tech()->pitch[layer] : p, grid_half_width());
}

// The sampling pitches of a layer: the technology's in mode 0, else the
// layer grid's current steps where they are set.
void pitches(int mode, int layer, double *px, double *py) {
  *px = *py = -1;
  if (mode != 1) return;
  const YGRID *g = layer_grid(layer);
  // Each axis is judged alone: an unset step stays -1, which add_sample turns into the technology
  // pitch.
  if (g->xpitch > 0) *px = g->xpitch;
  if (g->ypitch > 0) *py = g->ypitch;
}

void add_point(Accumulators &xs, Accumulators &ys, int mode, int layer, double cx, double cy) {
  double px, py;
  pitches(mode, layer, &px, &py);
  add_sample(xs[layer], layer, cx, cx, px);
  add_sample(ys[layer], layer, cy, cy, py);
}

void sample_port(Accumulators &xs, Accumulators &ys, int mode, int only, const PinTile &t) {
  RouterTech *T = tech();
  int l = t.data->layer;
  const YRECT &r = t.rect;
  if (l >= 1 && l <= T->nrouting) {
    // With a given layer, other layers get no votes, so set_layer_axis sends them to the branch
    // that copies the given layer's offset.
    if (mode == 1 && only && l != only) return;
    // The tile shrunk by half a wire width is where a centre line keeps the wire inside it. With
    // half width 2, a tile from 0 to 10 votes for 2 to 8; one from 0 to 3 would give 2 to 1, so it
    // collapses to its centre 1.5.
    double x1 = r.x1 + T->half_width[l], x2 = r.x2 - T->half_width[l];
    double y1 = r.y1 + T->half_width_vert[l], y2 = r.y2 - T->half_width_vert[l];
    if (x1 > x2) x1 = x2 = (r.x1 + r.x2) / 2;
    if (y1 > y2) y1 = y2 = (r.y1 + r.y2) / 2;
    double px, py;
    pitches(mode, l, &px, &py);
    add_sample(xs[l], l, x1, x2, px);
    add_sample(ys[l], l, y1, y2, py);
    // The centre is sampled again as a single point, besides the range that already contains it.
    add_point(xs, ys, mode, l, Yscale_remove_epsilon((x1 + x2) / 2), Yscale_remove_epsilon((y1 + y2) / 2));
    return;
  }
  if (l > T->nlayers || !(T->layer_type[l] & YLAYER_CUT) || T->cut_via_count[l] < 1) return;
  const RouterVia *v = T->cut_vias[l][1];
  double cx = Yscale_remove_epsilon((r.x1 + r.x2) / 2), cy = Yscale_remove_epsilon((r.y1 + r.y2) / 2);
  // A cut tile has no wire range of its own; its centre votes on both layers that the cut layer's
  // first via joins.
  for (int side : {v->lower, v->upper}) {
    if (mode == 1 && only && side != only) continue;
    if (side >= 1 && side <= T->nrouting) add_point(xs, ys, mode, side, cx, cy);
  }
}

struct AxisGrid {
  double step, offset;
};
AxisGrid get_axis(int layer, bool x) {
  AxisGrid a;
  (x ? _Ygrid_getx : _Ygrid_gety)(layer_grid(layer), &a.step, &a.offset);
  return a;
}
void set_axis(int layer, bool x, AxisGrid a) { (x ? _Ygrid_setx : _Ygrid_sety)(layer_grid(layer), a.step, a.offset); }

void set_layer_axis(YSCANVOTES &acc, int mode, int given, int l, bool x) {
  RouterTech *T = tech();
  AxisGrid now = get_axis(l, x);
  if (acc.scan) {
    double offset = Yscan_vote_best(&acc);
    set_axis(l, x, {mode == 1 ? now.step : T->pitch[l], offset});
  } else if (mode == 1) {
    // Without votes the step is kept and only the offset is borrowed, from the given layer or else
    // from the layer below, which the ascending loop has already set.
    if (given && l != given)
      set_axis(l, x, {now.step, get_axis(given, x).offset});
    else if (l > 1)
      set_axis(l, x, {now.step, get_axis(l - 1, x).offset});
  } else if (l == 1 || std::fabs(T->pitch[l] - T->pitch[l - 1]) >= 0.00001) {
    set_axis(l, x, {T->pitch[l], 0});
  } else {
    // With equal pitches the whole axis is copied from the layer below, so that the lines of both
    // layers coincide.
    set_axis(l, x, get_axis(l - 1, x));
  }
  AxisGrid done = get_axis(l, x);
  char step[64], offset[64];
  Ymessage_print2(YMSG_PLAIN, "grid_origin", "layer %s %sgrid:%s offset:%s\n", router_layer_name(l), x ? "x" : "y",
                  Yscale_out_string(step, done.step, 0), Yscale_out_string(offset, done.offset, 0));
}

void set_layer(Accumulators &xs, Accumulators &ys, int mode, int given, int l) {
  set_layer_axis(xs[l], mode, given, l, true);
  set_layer_axis(ys[l], mode, given, l, false);
}

double snap(const YGRID *grid, double v, bool x, int rounding) {
  auto *g = const_cast<YGRID *>(grid);
  switch (rounding) {
    case 1: return x ? _Ygridx_up(g, v) : _Ygridy_up(g, v);
    case 2: return x ? _Ygridx_down(g, v) : _Ygridy_down(g, v);
    case 3: return x ? _Ygridx(g, v) : _Ygridy(g, v);
    default: return v;
  }
}

}  // namespace

void grid_extraction(int mode, int layer) {
  RouterTech *T = tech();
  int n = T->nrouting;
  if (mode != 1) layer = 0;
  Accumulators xs(n + 1), ys(n + 1);
  for (int net = 1; net <= numnetsG; net++)
    for (YGPIN *p = netarrayG[net] ? netarrayG[net]->pins : nullptr; p; p = p->netnext) {
      RouterGpin *rp = rpin(p);
      for (int i = 1; i <= rp->ntiles; i++)
        if (rp->tiles[i].data) sample_port(xs, ys, mode, layer, rp->tiles[i]);
    }
  // The given layer goes first because the others may copy its new offset; the loop then passes
  // over it.
  if (layer >= 1 && layer <= n) set_layer(xs, ys, mode, layer, layer);
  for (int l = 1; l <= n; l++)
    if (l != layer) set_layer(xs, ys, mode, layer, l);
  for (Accumulators *v : {&xs, &ys})
    for (YSCANVOTES &a : *v) Yscan_vote_free(&a);
}

int x2grid(double x, int layer, int rounding) {
  const YGRID *g = layer_grid(layer);
  // With offset 5 and pitch 10, x = 27 gives floor(2.2) = 2 unsnapped, but 3 when first snapped up
  // to 35. The pitch is the divisor, so the layer's grid must be set.
  return static_cast<int>(std::floor((snap(g, x, true, rounding) - g->xoffset) / g->xpitch));
}

int y2grid(double y, int layer, int rounding) {
  const YGRID *g = layer_grid(layer);
  return static_cast<int>(std::floor((snap(g, y, false, rounding) - g->yoffset) / g->ypitch));
}
