// The patches of the notch fill's repair passes: metal of a net added where
// the verifier still finds a gap between two of its shapes or a piece
// narrower than its width, each patch kept only when it stays clear of the
// other nets; and the rule test the patches pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "repair.h"
#include "yscale.h"

long notch_patches_laidG = 0;

namespace {

constexpr double kTiny = 1e-5;

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }


// The wire sizes of a net on a layer and whether their halves are off the
// manufacturing grid.
struct WireSize {
  double w, h, hw, hh;
  bool hw_off, hh_off;
};

WireSize wire_size(int net, int layer) {
  WireSize s{};
  s.w = special_net_width(net, layer), s.h = special_net_width_vert(net, layer);
  s.hw = s.w / 2, s.hh = s.h / 2;
  const double g = router_tech()->mgrid;
  s.hw_off = off_grid(s.hw, g), s.hh_off = off_grid(s.hh, g);
  return s;
}

// Lower-left corner snapped with the size kept, then the upper-right one.
YRECT snapped_patch(const YRECT &r) {
  YRECT p;
  p.x1 = Yscale_remove_epsilon(r.x1), p.y1 = Yscale_remove_epsilon(r.y1);
  p.x2 = Yscale_remove_epsilon(p.x1 + (r.x2 - r.x1)), p.y2 = Yscale_remove_epsilon(p.y1 + (r.y2 - r.y1));
  return p;
}

// A bound of the box between wire centres: snapped so that the wire's edge,
// half a width off, lies on the grid.
double snapped_bound(double v, double half, bool off) {
  return off ? Yscale_remove_epsilon(v - half) + half : Yscale_remove_epsilon(v);
}

// Where a wire centre can lie in a shape: each side in by half the smaller
// of the extent and the wire size, less an epsilon.
YRECT centres(const YRECT &r, const WireSize &s) {
  const double eps = router_tech()->eps;
  const double ix = std::min(r.x2 - r.x1, s.w) / 2 - eps, iy = std::min(r.y2 - r.y1, s.h) / 2 - eps;
  return {r.x1 + ix, r.y1 + iy, r.x2 - ix, r.y2 - iy};
}

// The net's metal a patch covers; an overlap without extent counts 1.
double covered_metal(int layer, int net, const YRECT &patch) {
  double sum = 0;
  YRECT area = patch;
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *t = Ytile_enumerate(plane, &area, nullptr); t; t = Ytile_enumerate(plane, &area, t)) {
    if (!t->data || !same_or_equivalent_net(data_of(t)->net, net)) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    const double ox = std::min(r.x2, patch.x2) - std::max(r.x1, patch.x1);
    const double oy = std::min(r.y2, patch.y2) - std::max(r.y1, patch.y1);
    sum += (ox > kTiny ? ox : 1) * (oy > kTiny ? oy : 1);
  }
  return sum;
}

// Adds the patches as metal of the net when every one passes the rule test.
bool add_patches(int layer, int net, std::vector<YRECT> patches) {
  for (YRECT &p : patches) {
    p = snapped_patch(p);
    if (!notch_check_dsn_rule(layer, &p, net)) return false;
  }
  for (YRECT &p : patches) {
    if (p.x2 - p.x1 < kTiny || p.y2 - p.y1 < kTiny) continue;
    if (tile_create_back(1, PLANE_REAL, layer, &p, net, TD_METAL, 0)) notch_patches_laidG++;
    convert_single_contour(&p, layer, net);
  }
  return true;
}

// A same-net gap between shapes a and b: a straight patch across the box
// between their wire centres, or an L of two legs turning at a corner off
// the diagonal that joins them.
void patch_gap(int layer, int net, const YRECT &a, const YRECT &b) {
  const WireSize s = wire_size(net, layer);
  const YRECT ca = centres(a, s), cb = centres(b, s);
  auto bounds = [](double lo, double hi, double half, bool off, double &b1, double &b2) {
    lo = snapped_bound(lo, half, off), hi = snapped_bound(hi, half, off);
    b1 = std::min(lo, hi), b2 = std::max(lo, hi);
  };
  YRECT box;
  bounds(std::max(ca.x1, cb.x1), std::min(ca.x2, cb.x2), s.hw, s.hw_off, box.x1, box.x2);
  bounds(std::max(ca.y1, cb.y1), std::min(ca.y2, cb.y2), s.hh, s.hh_off, box.y1, box.y2);
  if (box.x2 - box.x1 < kTiny || box.y2 - box.y1 < kTiny) {
    add_patches(layer, net, {{box.x1 - s.hw, box.y1 - s.hh, box.x2 + s.hw, box.y2 + s.hh}});
    return;
  }
  auto vertical = [&](double x) { return YRECT{x - s.hw, box.y1 - s.hh, x + s.hw, box.y2 + s.hh}; };
  auto horizontal = [&](double y) { return YRECT{box.x1 - s.hw, y - s.hh, box.x2 + s.hw, y + s.hh}; };
  // The shapes on the rising diagonal: the legs turn at the top left or at
  // the bottom right; on the falling one at the bottom left or top right.
  const double mx = (ca.x1 + ca.x2) - (cb.x1 + cb.x2), my = (ca.y1 + ca.y2) - (cb.y1 + cb.y2);
  const bool rising = mx * my > 0;
  std::vector<YRECT> first{vertical(box.x1), horizontal(rising ? box.y2 : box.y1)};
  std::vector<YRECT> second{vertical(box.x2), horizontal(rising ? box.y1 : box.y2)};
  auto cover = [&](const std::vector<YRECT> &legs) {
    return covered_metal(layer, net, legs[0]) + covered_metal(layer, net, legs[1]);
  };
  if (cover(second) > cover(first)) std::swap(first, second);
  if (!add_patches(layer, net, first)) add_patches(layer, net, second);
}

// A piece narrower than the net's width: a patch of the full width along
// one of its long sides, or about its middle, reaching a width beyond its
// ends.  A piece short both ways (a neck between two shapes of the net, one
// beside the other) may need its patch across: those are tried after.
void patch_width(int layer, int net, const YRECT &r) {
  const WireSize s = wire_size(net, layer);
  const double cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
  const std::vector<YRECT> vertical{{r.x1, r.y1 - s.h, r.x1 + s.w, r.y2 + s.h},
                                    {r.x2 - s.w, r.y1 - s.h, r.x2, r.y2 + s.h},
                                    {cx - s.w / 2, r.y1 - s.h, cx + s.w / 2, r.y2 + s.h}};
  const std::vector<YRECT> horizontal{{r.x1 - s.w, r.y1, r.x2 + s.w, r.y1 + s.h},
                                      {r.x1 - s.w, r.y2 - s.h, r.x2 + s.w, r.y2},
                                      {r.x1 - s.w, cy - s.h / 2, r.x2 + s.w, cy + s.h / 2}};
  const bool upright = r.y2 - r.y1 > r.x2 - r.x1;
  const std::vector<YRECT> &along = upright ? vertical : horizontal, &across = upright ? horizontal : vertical;
  std::vector<YRECT> tries = along;
  if (r.x2 - r.x1 < s.w && r.y2 - r.y1 < s.h) tries.insert(tries.end(), across.begin(), across.end());
  for (const YRECT &t : tries)
    if (add_patches(layer, net, {t})) return;
}

// The net at a point of a plane; 0 for space and obstacles.
int plane_net_at(YTILEPLANE *plane, double x, double y) {
  YTILE *f = Ytile_find(plane, x, y);
  auto *d = f ? data_of(f) : nullptr;
  return d && !(d->flags & TD_OBS) ? d->net : 0;
}

// The net at a point of a layer's real plane.
int net_at(int layer, double x, double y) { return plane_net_at(rtilesG[layer], x, y); }

// The notch at an inner corner filled: the box spanned by the two metal
// edges that leave the corner along its empty quadrant, each followed as
// far as metal lies behind it and space before it.
YRECT corner_notch(int layer, int net, const double *c) {
  const double x = c[0], y = c[1], sx = c[2], sy = c[3], e = std::fabs(sx);
  auto follow = [&](bool along_x) {
    double at = along_x ? x : y;
    for (int step = 0; step < 64; step++) {
      const double px = along_x ? at + sx : x - sx, py = along_x ? y - sy : at + sy;
      const double qx = along_x ? px : x + sx, qy = along_x ? y + sy : py;
      if (net_at(layer, px, py) != net || net_at(layer, qx, qy) == net) break;
      // On to the nearer end of the two tiles beside the edge.
      const double s = along_x ? sx : sy;
      double next = s > 0 ? YTILE_MAX : -YTILE_MAX;
      for (YTILE *t : {Ytile_find(rtilesG[layer], px, py), Ytile_find(rtilesG[layer], qx, qy)}) {
        YRECT r;
        Ytile_rect_orient(rtilesG[layer], t, &r);
        const double d = along_x ? (s > 0 ? r.x2 : r.x1) : (s > 0 ? r.y2 : r.y1);
        next = s > 0 ? std::min(next, d) : std::max(next, d);
      }
      if (std::fabs(next - at) < e) break;
      at = next;
    }
    return at;
  };
  const double x2 = follow(true), y2 = follow(false);
  return {std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2)};
}

// Runs a check into a fresh store and hands each finding to `patch`; 1 when
// anything was found.
template <typename Check, typename Patch>
int repair_with(Check check, Patch patch) {
  drc_database *store = verify_store_init();
  YTILEPLANE **planes = verification_database(routerG);
  check(planes, store);
  const int found = verify_drc_database_size(store);
  // The findings are read before any patch changes the planes they point at.
  std::vector<RouterViolation> findings;
  for (int i = 1; i <= found; i++) findings.push_back(*static_cast<RouterViolation *>(store->violations->elements[i]));
  verify_drc_database_free(store);
  for (const RouterViolation &v : findings) {
    const int net = v.data1 ? static_cast<TILEDATA *>(v.data1)->net : 0;
    // Nets without the active mark are left as they are.
    if (net >= 1 && net <= numnetsG && (rnet(net)->rflags & NET_ROUTE)) patch(v, net);
  }
  return found > 0;
}

}  // namespace

int notch_check_dsn_rule(int layer, YRECT *rect, int net) {
  const bool own = net >= 1 && net <= numnetsG;
  const double sx = own ? common_spacing(layer, net, 0) : 0, sy = own ? common_spacing(layer, net, 0x10) : 0;
  const double eps = router_tech()->eps;
  const double mx = std::max(sx - 2 * eps, 0.0), my = std::max(sy - 2 * eps, 0.0);
  YRECT window{rect->x1 - mx, rect->y1 - my, rect->x2 + mx, rect->y2 + my};
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *t = Ytile_enumerate(plane, &window, nullptr); t; t = Ytile_enumerate(plane, &window, t)) {
    TILEDATA *d = data_of(t);
    // The pins of the global nets count like any other net's metal: a patch
    // closer to a supply pin's tab than the spacing is a violation the
    // checks report, not a repair.
    if (!d || d->flags == TD_RIPUP || d->flags == TD_KEEPIN || d->net == net) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    const double gx = std::max(r.x1, rect->x1) - std::min(r.x2, rect->x2);
    const double gy = std::max(r.y1, rect->y1) - std::min(r.y2, rect->y2);
    const bool conflict = (d->flags & TD_OBS) ? gx < 0 && gy < 0 : !(gx > 0 && gy > 0 && gx * gx + gy * gy >= sx * sy);
    if (!conflict) continue;
    if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net)) continue;
    return 0;
  }
  return 1;
}

int notch_repair_spacing(int net) {
  return repair_with([net](YTILEPLANE **planes, drc_database *store) { verify_intraspace(planes, store, nullptr, net); },
                     [](const RouterViolation &v, int n) {
                       patch_gap(v.rlayer1, n, YRECT{v.x1, v.y1, v.x2, v.y2}, v.shape2);
                     });
}

int notch_repair_widths(int net) {
  int found = repair_with([net](YTILEPLANE **planes, drc_database *store) { verify_widths(planes, store, nullptr, net); },
                          [](const RouterViolation &v, int n) { patch_width(v.rlayer1, n, YRECT{v.x1, v.y1, v.x2, v.y2}); });
  // A neck between two inner corners closes when either notch is filled.
  for (const CornerNeck &neck : corner_necks(rtilesG, net)) {
    found = 1;
    if (!(rnet(neck.net)->rflags & NET_ROUTE)) continue;
    for (const double *c : {neck.corner[1], neck.corner[0]}) {
      const YRECT notch = corner_notch(neck.layer, neck.net, c);
      if (notch.x2 - notch.x1 > kTiny && notch.y2 - notch.y1 > kTiny && add_patches(neck.layer, neck.net, {notch})) break;
    }
  }
  return found;
}

std::vector<CornerNeck> corner_necks(YTILEPLANE **planes, int only) {
  RouterTech *t = router_tech();
  std::vector<CornerNeck> necks;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *plane = planes[l];
    const double w = t->width[l], e = t->eps;
    auto net_at = [&](double x, double y) { return plane_net_at(plane, x, y); };
    // Inner corners: three of the four quadrants around the point hold the
    // net; {x, y, sx, sy} with (sx, sy) the direction of the empty one.
    std::map<int, std::vector<std::array<double, 4>>> corners;
    std::set<std::pair<double, double>> seen;
    for (YTILE *tile = Ytile_enumerate(plane, &all, nullptr); tile; tile = Ytile_enumerate(plane, &all, tile)) {
      TILEDATA *d = data_of(tile);
      if (!d || d->net <= 0 || (d->flags & TD_OBS) || (only && d->net != only)) continue;
      const double xs[2] = {tile->x, tile->tr->x}, ys[2] = {tile->y, tile->rt->y};
      for (double x : xs)
        for (double y : ys) {
          if (!seen.insert({x, y}).second) continue;
          int held = 0;
          double sx = 0, sy = 0;
          for (double dx : {-e, e})
            for (double dy : {-e, e}) {
              if (net_at(x + dx, y + dy) == d->net)
                held++;
              else
                sx = dx, sy = dy;
            }
          if (held == 3) corners[d->net].push_back({x, y, sx, sy});
        }
    }
    for (auto &[net, list] : corners) {
      std::sort(list.begin(), list.end());
      for (size_t i = 0; i < list.size(); i++)
        for (size_t j = i + 1; j < list.size() && list[j][0] - list[i][0] < w; j++) {
          const auto &a = list[i], &b = list[j];
          const double dx = b[0] - a[0], dy = b[1] - a[1];
          // Empty quadrants facing away from each other across the metal,
          // closer than the width along both axes: measured square, as a
          // checker that takes corners along each axis apart measures them,
          // not only where the straight line between them is too short.
          // Corners in one line are the ends of a seam where two pieces meet
          // end to end, shifted across (an offset jog): a neck as narrow as
          // the seam.
          const bool apart_x = std::fabs(dx) > e, apart_y = std::fabs(dy) > e;
          const bool facing = a[2] * b[2] < 0 && a[3] * b[3] < 0 && (!apart_x || dx * a[2] < 0) &&
                              (!apart_y || dy * a[3] < 0);
          if (facing && (apart_x || apart_y) && std::max(std::fabs(dx), std::fabs(dy)) < w - e) {
            CornerNeck n{net, l, {}};
            std::copy(a.begin(), a.end(), n.corner[0]);
            std::copy(b.begin(), b.end(), n.corner[1]);
            necks.push_back(n);
          }
        }
    }
  }
  return necks;
}
