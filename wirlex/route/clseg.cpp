// Centerline segments as wire and via tiles: the one or two rectangles of a
// segment, the via centre snapped to the via's grid inside the area both
// layers allow, via arrays for wide nets, and the via-geometry rules that
// shape the areas and allowed positions of the centerline passes.
#include <algorithm>
#include <cmath>

#include "route.h"
#include "rules.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Turns a path of centerline segments into tiles and works out where its vias may stand.
// add_centerline_segments paints the metal of the whole path, then its vias in path order, and
// frees the path. Each via centre comes from calc_via_placement, which stores it in the segment
// and marks the axis fixed, so later calls and later members of a via stack reuse it. The area
// functions at the end compare a via's metal with the wire width on one layer to tell how far the
// wire's centre may lie from the via's.
constexpr double kTol = 0.00001;

// Net 0 and numbers outside the design give false, so callers may pass 0 to get the layer's
// widths.
bool own_width(int net) { return net >= 1 && net <= numnetsG && netarrayG[net] && (netarrayG[net]->flags & 0x2); }

bool alternate(int layer) {
  RouterTech *t = router_tech();
  return t->alt_width_on && t->alt_width_on[layer];
}

// The via's metal rectangle on a layer; null when the via lacks the layer.
const ViaRectangle *metal_on(const RouterVia *via, int layer) {
  if (layer == via->lower) return &via->lower_rect;
  if (layer == via->upper) return &via->upper_rect;
  return nullptr;
}

// Axis views of rectangles and segments: 0 x, 1 y.
double lo_of(const YRECT &r, int axis) { return axis ? r.y1 : r.x1; }
double hi_of(const YRECT &r, int axis) { return axis ? r.y2 : r.x2; }
double &lo_ref(YRECT &r, int axis) { return axis ? r.y1 : r.x1; }
double &hi_ref(YRECT &r, int axis) { return axis ? r.y2 : r.x2; }
double mlo(const ViaRectangle &m, int axis) { return axis ? m.y1 : m.x1; }
double mhi(const ViaRectangle &m, int axis) { return axis ? m.y2 : m.x2; }

void grow(YRECT *r, double h) { r->x1 -= h, r->y1 -= h, r->x2 += h, r->y2 += h; }

// Snaps a value to the epsilon grid shifted by g (when g is positive).
double snap(double v, double g, int op, double bound) {
  // Value and bound are shifted together, so the rounding sees both relative to the offset g.
  if (g > 0) return g + Yscale_remove_epsilon_op(v - g, bound - g, op);
  return Yscale_remove_epsilon_op(v, bound, op);
}

// The valid range on one axis of a via-stack member: for the first via of
// the stack its via area narrowed by the stacked vias that follow and their
// neighbours' extents; a member already taken stands on the centre an
// earlier member of its stack was placed at.  Only when none was placed yet
// does it take the coordinate of the nearest segment before the stack (the
// walk stays inside the stack: the records before it may be via records
// too, back to the path's start); that segment's centre line may still be
// the one laid before the vias were adjusted, and a via put there leaves
// its stack for another net's metal.
void stack_valid_range(ClSegment *s, int axis, double *lo, double *hi) {
  *lo = lo_of(s->via_area, axis), *hi = hi_of(s->via_area, axis);
  int done = axis ? CL_STACK_Y : CL_STACK_X;
  if (s->state2 & done) {
    const int fixed = axis ? CL_FIXED_Y : CL_FIXED_X;
    // Copies are skipped: only a member whose own centre is fixed on this axis decides where the
    // rest of the stack stands.
    for (ClSegment *m = s->prev; m && (m->state & CL_VIA) && (m->state2 & CL_STACK); m = m->prev)
      if ((m->state2 & fixed) && !(m->state2 & CL_COPY)) {
        *lo = *hi = axis ? m->via_y : m->via_x;
        return;
      }
    ClSegment *p = s->prev;
    while (p && (p->state & CL_VIA) && (p->state2 & CL_STACK)) p = p->prev;
    if (!p) {
      Ymessage_print2(YMSG_ERROR, "calc_via_stack_valid_area", "unexpected case.\n");
      return;
    }
    *lo = *hi = axis ? p->y2 : p->x2;
    return;
  }
  s->state2 |= done;
  // Every later member is narrowed into the same range and marked as taken, so that its own call
  // goes to the branch above and lands on the centre found here.
  for (ClSegment *n = s->next; n && (n->state2 & CL_STACK) && (n->state & CL_VIA); n = n->next) {
    *lo = std::max(*lo, lo_of(n->via_area, axis)), *hi = std::min(*hi, hi_of(n->via_area, axis));
    for (ClSegment *side : {n->prev, n->next})
      if (side && !(side->state & CL_VIA)) {
        *lo = std::max(*lo, axis ? std::min(side->y1, side->y2) : std::min(side->x1, side->x2));
        *hi = std::min(*hi, axis ? std::max(side->y1, side->y2) : std::max(side->x1, side->x2));
      }
    n->state2 |= done;
  }
}

double place_on_axis(ClSegment *s, int axis) {
  double &centre = axis ? s->via_y : s->via_x;
  int fixed = axis ? CL_FIXED_Y : CL_FIXED_X;
  // A fixed axis is never computed again; clearing the bit is what would allow a new placement.
  if (s->state2 & fixed) return centre;
  double g = s->via ? (axis ? s->via->y_grid_offset : s->via->x_grid_offset) : 0;
  double v = g > 0 ? g + Yscale_remove_epsilon(centre - g) : Yscale_remove_epsilon(centre);
  double rlo = lo_of(s->via_area, axis), rhi = hi_of(s->via_area, axis);
  if (s->state2 & CL_STACK) stack_valid_range(s, axis, &rlo, &rhi);
  double lo = snap(rlo, g, 4, rlo), hi = snap(rhi, g, 2, rhi);
  // No grid position lies between the two ends, so the range shrinks to the one position snapped
  // from its low end.
  if (hi < lo) lo = hi = snap(rlo, g, 0, rlo);
  if (v < lo - kTol || v > hi + kTol) {
    double a = axis ? std::min(s->y1, s->y2) : std::min(s->x1, s->x2);
    double b = axis ? std::max(s->y1, s->y2) : std::max(s->x1, s->x2);
    double clo = std::max(lo, a), chi = std::min(hi, b);
    // The allowed range misses the segment, so the end facing it is taken: range 2..4 with segment
    // 6..9 gives 4, and range 10..12 gives 10.
    if (clo > chi + kTol) {
      v = hi < a ? hi : lo;
    } else {
      // Otherwise the nearer end of the overlap wins, the low one on a tie. With range 2..8,
      // segment 5..12 and a centre at 1, the overlap is 5..8 and the via goes to 5, if that is on
      // the grid.
      double c1 = snap(clo, g, 4, clo), c2 = snap(chi, g, 2, chi);
      v = std::fabs(c1 - v) <= std::fabs(c2 - v) ? c1 : c2;
    }
  }
  centre = v;
  s->state2 |= fixed;
  return v;
}

// A net's wire width on a layer: its own, else the layer's.
double net_width(int net, int layer) {
  return own_width(net) ? special_net_width(net, layer) : router_tech()->width[layer];
}

}  // namespace

// The net's full wire widths on a layer (x, y).
void net_wire_widths(int net, int layer, double *w, double *wv) {
  RouterTech *t = router_tech();
  // The net's own width goes before the alternate width, and that before the layer's;
  // net_half_widths must keep the same order or wires and spacings would disagree.
  if (own_width(net)) {
    *w = special_net_width(net, layer), *wv = special_net_width_vert(net, layer);
  } else if (alternate(layer)) {
    *w = t->alt_width[layer], *wv = t->alt_width_vert[layer];
  } else {
    *w = t->width[layer], *wv = t->width_vert[layer];
  }
}

// The net's half widths on a layer (x, y).
void net_half_widths(int net, int layer, double *hw, double *hv) {
  RouterTech *t = router_tech();
  if (own_width(net)) {
    *hw = special_net_width(net, layer) * 0.5, *hv = special_net_width_vert(net, layer) * 0.5;
  } else if (alternate(layer)) {
    *hw = t->alt_half_width[layer], *hv = t->alt_half_width_vert[layer];
  } else {
    *hw = t->half_width[layer], *hv = t->half_width_vert[layer];
  }
}

// Fills out with the cut centres along one axis, in ascending order, that fit within hm of c. It
// returns the number found, which can exceed max although only max are stored, so callers must
// clamp it. At least one position is returned, however narrow the wire.
int via_array_positions(const RouterVia *via, int net, double c, int axis, double hm, double *out, int max) {
  RouterTech *t = router_tech();
  const ViaRectangle &k = via->cut_rect;
  double cw = k.x2 - k.x1, ch = k.y2 - k.y1;
  const char *cut = Yreadpar_id2layer(t->layer_id[via->cut]);
  double s = cut ? _Yreadpar_spacing_samenet(cut, cut, 0) : -1;
  double px, py;
  if (s != -1) {
    px = s + cw, py = s + ch;
  } else {
    // Without a cut spacing rule the pitch comes from the metal: neighbouring vias must keep the
    // spacing of both layers, and the pitch is never below the cut size.
    const ViaRectangle &lo = via->lower_rect, &up = via->upper_rect;
    px = std::max({cw, (lo.x2 - lo.x1) + common_spacing(via->lower, net, 0),
                   (up.x2 - up.x1) + common_spacing(via->upper, net, 0)});
    py = std::max({ch, (lo.y2 - lo.y1) + common_spacing(via->lower, net, 0x10),
                   (up.y2 - up.y1) + common_spacing(via->upper, net, 0x10)});
    s = std::max(px - cw, py - ch);
  }
  double h = s * 0.5, p = axis ? py : px;
  double low = c - hm, high = c + hm;
  // Each side of a cut is padded by half the spacing, which also keeps the outermost cuts that far
  // inside the wire's edge.
  double cl = std::fabs(mlo(k, axis)) + h, chh = mhi(k, axis) + h;
  auto count = [](double v) { return std::max(0, static_cast<int>(std::trunc(v))); };
  int a = count((c - low) / p);
  if (c - (a * p + cl) < low) a = std::max(0, a - 1);
  int b = count((high - c) / p);
  if (high < c + (chh + b * p)) b = std::max(0, b - 1);
  // This second count is for a row that straddles c, with no cut on c itself; a and b above count
  // the cuts beside one standing on c.
  int a2 = std::max(0, static_cast<int>(std::trunc((c - low - cl) / p)) + 1);
  if (a2 > 0 && c - (chh + cl + (a2 - 1) * p) < low) a2--;
  int b2 = std::max(0, static_cast<int>(std::trunc((high - c - chh) / p)) + 1);
  if (b2 > 0 && high < c + (chh + cl + (b2 - 1) * p)) b2--;
  int n = 0;
  auto put = [&](double v) {
    if (n < max) out[n] = v;
    n++;
  };
  // The row with more cuts wins, the centred one on a tie. For a cut of -1..1, spacing 2 and c at
  // 0, the pitch is 4: hm 5 fits one centred cut but two straddling ones, at -2 and 2, while hm 6
  // fits three centred ones, at -4, 0 and 4.
  if (a2 + b2 > a + b + 1) {
    for (int i = a2 - 1; i >= 0; i--) put(c - chh - i * p);
    for (int i = 0; i < b2; i++) put(c + cl + i * p);
  } else {
    for (int i = a; i >= 1; i--) put(c - i * p);
    put(c);
    for (int i = 1; i <= b; i++) put(c + i * p);
  }
  return n;
}

namespace {

void write_via_array(const RouterVia *via, double x, double y, int net) {
  // The narrower of the two wires limits the array, so that the cuts stay inside the metal of both
  // layers.
  double hm = std::min(net_width(net, via->lower), net_width(net, via->upper)) * 0.5;
  double xs[64], ys[64];
  int nx = std::min(64, via_array_positions(via, net, x, 0, hm, xs, 64));
  int ny = std::min(64, via_array_positions(via, net, y, 1, hm, ys, 64));
  int plane = (umodeG & UMODE_FULL_REPAINT) ? PLANE_REAL : PLANE_REALROUTE;
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++) {
      YRECT r = {xs[i] + via->cut_rect.x1, ys[j] + via->cut_rect.y1, xs[i] + via->cut_rect.x2, ys[j] + via->cut_rect.y2};
      epstile_create(plane, via->cut, &r, net, TD_VIA + via->ordinal);
    }
}

void place_via(int kind, ClSegment *s, int net) {
  RouterTech *t = router_tech();
  RouterVia *via = s->via;
  // A segment without a via gets the first one of its layer, downward when search_value is 4 and
  // upward otherwise; a layer with none in that direction leaves the segment without a via.
  if (!via) {
    bool down = s->search_value == 4;
    int count = down ? t->down_via_count[s->layer] : t->up_via_count[s->layer];
    if (count < 1) return;
    via = down ? t->down_vias[s->layer][1] : t->up_vias[s->layer][1];
    // Stored before the placement below, which reads the grid offsets from s->via.
    s->via = via;
  }
  double x, y;
  calc_via_placement(s, &x, &y, 3);
  if (t->via_array || own_width(net)) {
    write_via_array(via, x, y, net);
    return;
  }
  _create_via(kind, via, x, y, net, 0);
  if (rmodeG & RMODE_DIRECT_CONTOURS) _create_via(PLANE_CONTOUR, via, x, y, net, 0);
  // Keeps wire centres of other layers away from the cut. With a cut edge at 9, spacing 3 and half
  // width 1, the blocked area starts at 5 plus eps, so a centre line at exactly 5 stays free.
  for (SpacingRule *r = t->cut_rules ? t->cut_rules[via->cut] : nullptr; r; r = r->next_cut) {
    if (r->other < 1 || r->other > t->nrouting) continue;
    double hw, hv;
    net_half_widths(net, r->other, &hw, &hv);
    YRECT o = {x + via->cut_rect.x1 - (r->values[0] + hw - t->eps), y + via->cut_rect.y1 - (r->values[1] + hv - t->eps),
               x + via->cut_rect.x2 + (r->values[0] + hw - t->eps), y + via->cut_rect.y2 + (r->values[1] + hv - t->eps)};
    tile_create(PLANE_CONTOUR, r->other, &o, 0, TD_OBS);
  }
}

}  // namespace

double net_half_width(int net, int layer) {
  double hw, hv;
  net_half_widths(net, layer, &hw, &hv);
  return hw;
}

int update_via_array_switch() {
  RouterTech *t = router_tech();
  // Arrays are switched on only when all routing layers carry the same nonzero value; a null table
  // gives 0 here, and the loop that reads it is then not entered.
  int first = t->alt_width_on && t->nrouting >= 1 ? t->alt_width_on[1] : 0;
  bool same = first != 0;
  for (int layer = 2; same && layer <= t->nrouting; layer++) same = t->alt_width_on[layer] == first;
  t->via_array = same ? 1 : 0;
  return t->via_array;
}

ClSegment *clseg_new() { return YCALLOC(1, ClSegment); }

// Frees from the given segment onward, with the interval trees each one owns; next is read before
// its segment is released.
void free_clpath(ClSegment *path) {
  while (path) {
    ClSegment *next = path->next;
    if (path->xtree) Yinterval_free(path->xtree, nullptr, nullptr);
    if (path->ytree) Yinterval_free(path->ytree, nullptr, nullptr);
    Ymalloc_free(path);
    path = next;
  }
}

int clf_tile_dimensions(const ClSegment *s, YRECT *first, YRECT *second) {
  double x1 = std::min(s->x1, s->x2), x2 = std::max(s->x1, s->x2);
  double y1 = std::min(s->y1, s->y2), y2 = std::max(s->y1, s->y2);
  // For the four L shapes the two centre lines meet in one corner of the bounding box: for
  // (0,0)-(4,3), shape 9 gives the right edge x=4 and the bottom edge y=0. They have no width
  // until the caller grows them.
  switch (s->shape & 0xf) {
    case 5: *first = {x2, y1, x2, y2}, *second = {x1, y2, x2, y2}; return 2;
    case 6: *first = {x1, y1, x1, y2}, *second = {x1, y2, x2, y2}; return 2;
    case 9: *first = {x2, y1, x2, y2}, *second = {x1, y1, x2, y1}; return 2;
    case 10: *first = {x1, y1, x1, y2}, *second = {x1, y1, x2, y1}; return 2;
    default: *first = {x1, y1, x2, y2}; return 1;
  }
}

// Takes ownership of the path, which must not be used after the call. Returns 1 when there was no
// path and 0 once it is laid.
int add_centerline_segments(int kind, ClSegment *path, int net, int single) {
  if (!path) return 1;
  RouterNet *n = net >= 1 && net <= numnetsG ? rnet(net) : nullptr;
  set_net_repaint_type(net, n && n->npins > 2 ? 1 : (single == 0 ? 2 : 1));
  for (ClSegment *s = path; s; s = s->next) {
    YRECT r[2];
    int count = clf_tile_dimensions(s, &r[0], &r[1]);
    double h = net_half_width(net, s->layer);
    for (int i = 0; i < count; i++) {
      grow(&r[i], h);
      tile_create_back(0, kind, s->layer, &r[i], net, TD_METAL, 0);
      if (rmodeG & RMODE_DIRECT_CONTOURS) tile_create(PLANE_CONTOUR, s->layer, &r[i], net, TD_METAL);
    }
  }
  // Path order matters here: the first via of a stack has to be placed before the members that
  // take over its centre.
  for (ClSegment *s = path; s; s = s->next)
    if ((s->state & CL_VIA) && !(s->state2 & CL_COPY)) place_via(kind, s, net);
  free_clpath(path);
  return 0;
}

// Bit 1 of axes asks for x and bit 2 for y; an output that is not asked for is left untouched.
void calc_via_placement(ClSegment *s, double *x, double *y, int axes) {
  if (axes & 1) *x = place_on_axis(s, 0);
  if (axes & 2) *y = place_on_axis(s, 1);
}

void fit_via_area(const ClSegment *s, int net, int layer, YRECT *area, int axes) {
  *area = s->via_area;
  if (!s->via) return;
  const ViaRectangle *m = metal_on(s->via, layer);
  if (!m) return;
  double h[2];
  net_half_widths(net, layer, &h[0], &h[1]);
  for (int axis = 0; axis < 2; axis++) {
    if (!(axes & (1 << axis))) continue;
    if (s->state2 & (axis ? CL_FIXED_Y : CL_FIXED_X)) lo_ref(*area, axis) = hi_ref(*area, axis) = axis ? s->via_y : s->via_x;
    // The area widens by as much as the via metal overhangs the half wire. Metal -3..3 with half
    // width 1 gives -2 and 2, so an area of 10..12 becomes 8..14 before it is cut back to the
    // segment's area.
    double low = mlo(*m, axis) + h[axis], high = mhi(*m, axis) - h[axis];
    if (low <= 0) lo_ref(*area, axis) += low;
    if (high >= 0) hi_ref(*area, axis) += high;
    lo_ref(*area, axis) = std::max(lo_of(*area, axis), lo_of(s->area, axis));
    hi_ref(*area, axis) = std::min(hi_of(*area, axis), hi_of(s->area, axis));
  }
}

void adjust_via_area(const ClSegment *s, int net, int layer, YRECT *area) {
  if (!s->via) {
    Ymessage_print2(YMSG_ERROR, "adjust_via_area", "Via information not present.  Please report.\n");
    return;
  }
  const ViaRectangle *m = metal_on(s->via, layer);
  if (!m) {
    Ymessage_print2(YMSG_ERROR, "adjust_via_area", "Via %s does not contain layer:%d\n",
                    s->via->name ? s->via->name : "unknown", layer);
    return;
  }
  RouterTech *t = router_tech();
  double w[2], h[2];
  if (own_width(net) || alternate(layer)) {
    net_wire_widths(net, layer, &w[0], &w[1]);
    net_half_widths(net, layer, &h[0], &h[1]);
  } else {
    w[0] = w[1] = t->width[layer];
    h[0] = t->half_width[layer], h[1] = t->half_width_vert[layer];
  }
  for (int axis = 0; axis < 2; axis++) {
    double c = axis ? s->via_y : s->via_x;
    double lo = c, hi = c;
    // A full width of overlap is preferred, then half a width, else the wire must stay on the
    // centre. With centre 10, width 2 and half width 1, metal from -3 gives a low end of 9, and
    // metal from -1.5 gives 9.5.
    if (mlo(*m, axis) + w[axis] <= 0)
      lo += mlo(*m, axis) + w[axis];
    else if (mlo(*m, axis) + h[axis] <= 0)
      lo += mlo(*m, axis) + h[axis];
    if (mhi(*m, axis) - w[axis] >= 0)
      hi += mhi(*m, axis) - w[axis];
    else if (mhi(*m, axis) - h[axis] >= 0)
      hi += mhi(*m, axis) - h[axis];
    lo_ref(*area, axis) = lo, hi_ref(*area, axis) = hi;
  }
}

// The caller owns the returned tree, which is empty when the segment has no via or the via has no
// metal on the layer.
YINTERVAL *allowed_position_tree(const ClSegment *s, int net, int layer, int axis) {
  YINTERVAL *tree = Yinterval_init(nullptr, nullptr);
  if (!s->via) return tree;
  const ViaRectangle *m = metal_on(s->via, layer);
  if (!m) return tree;
  double hw, hv;
  net_half_widths(net, layer, &hw, &hv);
  double h = axis ? hv : hw, v = axis ? s->via_y : s->via_x;
  double lo = mlo(*m, axis), hi = mhi(*m, axis);
  YRECT placed = {m->x1, m->y1, m->x2, m->y2};
  double sp[4] = {0, 0, 0, 0};
  spacing_table_rect(&placed, layer, net, sp, 0);
  double sl = axis ? sp[1] : sp[0], sr = axis ? sp[3] : sp[2];
  // Metal exactly as wide as the wire leaves no step on either side, so no spacing is needed for
  // the flush positions.
  bool as_wide = std::fabs(lo + 2 * h - hi) < kTol;
  void *word = const_cast<ClSegment *>(s);
  Yinterval_insert2(tree, v, v, word);
  // The wire is flush with the low edge, which is allowed when the metal left over on the other
  // side is at least the spacing.
  if (as_wide || hi >= lo + 2 * h + sr) Yinterval_insert2(tree, v + lo + h, v + lo + h, word);
  if (as_wide || lo <= hi - 2 * h - sl) Yinterval_insert2(tree, v + hi - h, v + hi - h, word);
  // Between the flush positions the step on both sides must reach the spacing. Metal -5..5 around
  // 0 with half width 1 and spacing 2 gives -4 and 4 flush, and -2..2 here.
  if (v + lo + sl + h < v + hi - sl - h) Yinterval_insert2(tree, v + lo + sl + h, v + hi - sl - h, word);
  return tree;
}
