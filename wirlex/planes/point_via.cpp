// Whether some via fits in a free area: via positions on the via grid are
// tried, each keeping the via's metal on both layers clear of the other
// shapes by the spacing rules and lying on the manufacturing snap grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "planes.h"
#include "rules.h"
#include "structure.h"

namespace {

constexpr double kTiny = 0.00001;

double snap_about(double v, double offset) {
  return offset > 0 ? Yscale_remove_epsilon(v - offset) + offset : Yscale_remove_epsilon(v);
}

// The point survives moving by the effective epsilon towards its snapped value.
bool on_snap_grid(double v, double offset) {
  double s = snap_about(v, offset), e = Yscale_effective_epsilon(), moved = v;
  if (s < v) moved = v + e;
  if (s > v) moved = v - e;
  return moved == v;
}

bool equivalent_pin(const TILEDATA *d, int net) {
  return d->net == net || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net));
}

bool skipped(const TILEDATA *d) {
  return (rmodeG & RMODE_RELAXED_SEARCH) && (umodeG & UMODE_ALLOW_ERRORS) && d->flags <= 0x3f;
}

// Clear when the boxes do not overlap, or the overlap in y spans B's whole height.
bool clear_of(const YRECT &v, const YRECT &b) {
  if (std::max(v.x1, b.x1) - std::min(v.x2, b.x2) >= 0) return true;
  if (std::max(v.y1, b.y1) - std::min(v.y2, b.y2) >= 0) return true;
  double lo = std::max(v.y1, b.y1), hi = std::min(v.y2, b.y2);
  return std::fabs(lo - b.y1) < kTiny && std::fabs(hi - b.y2) < kTiny;
}

struct Clearance {
  int layer, net;
  double sx;
  double s[4];  // the side spacings the via metal demands
};

YRECT blocked_box(const Clearance &c, const YRECT &t, const TILEDATA *d) {
  double eps = router_tech()->eps;
  if (d->flags == TD_RIPUP) return {t.x1 - (c.sx - eps), t.y1 - (c.sx - eps), t.x2 + (c.sx - eps), t.y2 + (c.sx - eps)};
  if (d->flags & 0xff & (TD_OBS | TD_KEEPIN)) return t;
  double h[4] = {c.s[0], c.s[1], c.s[2], c.s[3]};
  YRECT r = t;
  int net = d->net >= 1 && d->net <= numnetsG ? d->net : 0;
  spacing_table_rect(&r, c.layer, net, h, 0x80);
  return {t.x1 - (h[0] - eps), t.y1 - (h[1] - eps), t.x2 + (h[2] - eps), t.y2 + (h[3] - eps)};
}

// The via metal `m` (relative to the origin) at (x, y) on `layer`; the lower
// layer's box is swept over the candidate box.
bool layer_clear(int layer, const ViaRectangle &m, double x, double y, int net, double pitch, bool sweep) {
  RouterTech *t = router_tech();
  Clearance c = {layer, net, common_spacing(layer, net, 0), {}};
  double sy = common_spacing(layer, net, 0x10);
  YRECT mr = {m.x1, m.y1, m.x2, m.y2};
  spacing_table_rect(&mr, layer, net, c.s, 0);
  double h = std::ceil(pitch / 2);
  double rx = std::max({c.sx, c.s[2], t->spacing2[layer]}), ry = std::max({sy, c.s[3], t->spacing2[layer]});
  double reach_x = rx + (m.x2 - m.x1) + h, reach_y = ry + (m.y2 - m.y1) + h;
  YRECT u = {x - reach_x, y - reach_y, x + reach_x, y + reach_y};
  YRECT v = sweep ? YRECT{x - h + m.x1, y - h + m.y1, x + h + m.x2, y + h + m.y2}
                  : YRECT{x + m.x1, y + m.y1, x + m.x2, y + m.y2};
  YTILEPLANE *real = rtilesG[layer];
  for (YTILE *tile = Ytile_enumerate(real, &u, nullptr); tile; tile = Ytile_enumerate(real, &u, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d || skipped(d) || ((d->flags & TD_PIN) && equivalent_pin(d, net))) continue;
    YRECT r;
    Ytile_rect_orient(real, tile, &r);
    if (!clear_of(v, blocked_box(c, r, d))) return false;
  }
  YTILEPLANE *route = ntilesG[layer];
  for (YTILE *tile = Ytile_enumerate(route, &u, nullptr); tile; tile = Ytile_enumerate(route, &u, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d || skipped(d) || !equivalent_pin(d, net)) continue;
    YRECT r;
    Ytile_rect_orient(route, tile, &r);
    YRECT b = blocked_box(c, r, d);
    YTILEPLANE *cp = ctilesG[layer];
    for (YTILE *k = Ytile_enumerate(cp, &r, nullptr); k; k = Ytile_enumerate(cp, &r, k)) {
      auto *kd = static_cast<TILEDATA *>(k->data);
      if (kd && (kd->flags & 0xd0c0) && !clear_of(v, b)) return false;
    }
  }
  return true;
}

}  // namespace

int point_via_check(void *node, YRECT *area, int net, int layer, RouterVia *via, int w1, int w2, int w3, int w4,
                    int w5) {
  RouterTech *t = router_tech();
  double pitch = std::max(t->pitch[layer], t->pitch[lazy_node_layer(node)]);
  auto test = [&](double x, double y) {
    if (!layer_clear(via->lower, via->lower_rect, x, y, net, pitch, true)) return false;
    if (!layer_clear(via->upper, via->upper_rect, x, y, net, pitch, false)) return false;
    if (!on_snap_grid(x, via->x_grid_offset) || !on_snap_grid(y, via->y_grid_offset)) return false;
    YRECT box = {snap_about(x, via->x_grid_offset), snap_about(y, via->y_grid_offset),
                 snap_about(x, via->x_grid_offset), snap_about(y, via->y_grid_offset)};
    return lazy_via_test_rules(node, area, net, layer, via, w1, w2, w3, w4, w5, &box) != 0;
  };
  bool narrow_x = area->x2 - area->x1 <= pitch, narrow_y = area->y2 - area->y1 <= pitch;
  double cx = snap_about((area->x1 + area->x2) / 2, via->x_grid_offset);
  double cy = snap_about((area->y1 + area->y2) / 2, via->y_grid_offset);
  if (narrow_x && narrow_y) return test(cx, cy);
  YGRID *g = &t->via_grid;
  if (!narrow_x) _Ygrid_setx(g, pitch, 0.0);
  if (!narrow_y) _Ygrid_sety(g, pitch, 0.0);
  auto lines = [](double lo, double hi, double origin, double step) {
    std::vector<double> out;
    for (long j = static_cast<long>(std::floor((lo - origin) / step)); j <= std::floor((hi - origin) / step) + 1; j++) {
      double v = origin + j * step;
      if (v >= lo && v <= hi) out.push_back(v);
    }
    return out;
  };
  std::vector<double> xs = narrow_x ? std::vector<double>{cx} : lines(area->x1, area->x2, g->xoffset, g->xpitch);
  std::vector<double> ys = narrow_y ? std::vector<double>{cy} : lines(area->y1, area->y2, g->yoffset, g->ypitch);
  bool any = false;
  for (double y : ys)
    for (double x : xs) any = test(x, y) || any;
  return any ? 1 : 0;
}
