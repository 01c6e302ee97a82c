// Vias placed outside a search with the search's via placement: the strap
// router filling an area with as many vias between two layers as the rules
// allow, the via that lifts a pin from its tile to the layer above, and the
// point where the fast router may put such a via.
#include <algorithm>
#include <cmath>
#include <vector>

#include "maze.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

RouterTech *T() { return router_tech(); }

// The first via between `layer` and the layer above, or null.
RouterVia *first_up_via(int layer) {
  RouterTech *t = T();
  if (layer < 1 || layer >= t->nrouting || t->up_via_count[layer] < 1) return nullptr;
  return t->up_vias[layer][1];
}

// The value of [low, high] nearest v.
double nearest(double low, double high, double v) {
  if (v >= low && v <= high) return v;
  return std::fabs(low - v) < std::fabs(high - v) ? low : high;
}

// The spacing rule of a cut to its own layer in one of the rule lists, or
// null (`samenet`: only a rule that holds between cuts of one net).
SpacingRule *cut_to_cut(SpacingRule **lists, int cut, bool samenet) {
  if (!lists || cut < 1 || cut > T()->nlayers) return nullptr;
  for (SpacingRule *r = lists[cut]; r; r = r->next)
    if (r->other == cut && (!samenet || r->samenet)) return r;
  return nullptr;
}

// The cut-to-cut pitch of a via: its cut plus the spacing of the cut to
// itself, the same-net rule's or else the cut layer's own spacing.
void cut_pitch(const RouterVia *via, double *px, double *py) {
  RouterTech *t = T();
  *px = via->cut_rect.x2 - via->cut_rect.x1;
  *py = via->cut_rect.y2 - via->cut_rect.y1;
  SpacingRule *r = cut_to_cut(t->samenet_rules, via->cut, true);
  if (!r) r = cut_to_cut(t->diffnet_rules, via->cut, false);
  if (r) {
    *px += r->values[0];
    *py += r->values[1];
  }
}

// The net's regions of via centres in a layer's temporary plane.
std::vector<YRECT> centre_regions(int layer, int net) {
  std::vector<YRECT> out;
  YTILEPLANE *plane = tile_plane(PLANE_TEMP, layer);
  if (!plane) return out;
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF}, r;
  for (YTILE *k = Ytile_enumerate(plane, &all, nullptr); k; k = Ytile_enumerate(plane, &all, k)) {
    auto *d = static_cast<TILEDATA *>(k->data);
    if (d && d->net == net && d->flags == TD_METAL) {
      Ytile_rect_orient(plane, k, &r);
      out.push_back(r);
    }
  }
  return out;
}

// Places the vias of a strap, keeping the pitch from every via placed.
class StrapFill {
 public:
  StrapFill(int layer, int net, double px, double py)
      : layer_(layer), net_(net), px_(px), py_(py), grid_(T()->mgrid), margin_(T()->eps) {}

  void run() {
    // Single points first, then arrays, then rows and columns.
    sweep([&](const YRECT &r) {
      if (width(r) >= grid_ || height(r) >= grid_) return false;
      place(centre_x(r), centre_y(r));
      return true;
    });
    sweep([&](const YRECT &r) {
      if (width(r) < px_ || height(r) < py_) return false;
      for (double x : along(r.x1, r.x2, px_))
        for (double y : along(r.y1, r.y2, py_)) place(x, y);
      return true;
    });
    sweep([&](const YRECT &r) {
      bool narrow = width(r) < px_, low = height(r) < py_;
      if (narrow && low) {
        place(centre_x(r), centre_y(r));
      } else if (low) {
        for (double x : along(r.x1, r.x2, px_)) place(x, centre_y(r));
      } else if (narrow) {
        for (double y : along(r.y1, r.y2, py_)) place(centre_x(r), y);
      } else {
        return false;
      }
      return true;
    });
  }
  const std::vector<StrapPoint> &points() const { return points_; }

 private:
  static double width(const YRECT &r) { return r.x2 - r.x1; }
  static double height(const YRECT &r) { return r.y2 - r.y1; }
  static double centre_x(const YRECT &r) { return (r.x1 + r.x2) / 2; }
  static double centre_y(const YRECT &r) { return (r.y1 + r.y2) / 2; }

  // The centres of as many vias as fit between low and high at the pitch,
  // centred: the count is floored so that the outer ones stay inside.
  std::vector<double> along(double low, double high, double pitch) const {
    double w = high - low;
    int n = static_cast<int>(std::floor(w / pitch + MAZE_EPS));
    double offset = (w - n * pitch) / 2;
    if (grid_ > 0) offset = std::floor(offset / grid_ + MAZE_EPS) * grid_;
    std::vector<double> out;
    for (int i = 0; i <= n; i++) out.push_back(std::clamp(low + offset + i * pitch, low, high));
    return out;
  }

  // Until a sweep places nothing, the first region that `fill` takes is
  // filled and the regions are read again (each via cuts them).
  template <class F>
  void sweep(F fill) {
    for (bool placed = true; placed;) {
      placed = false;
      for (const YRECT &r : centre_regions(layer_, net_))
        if (fill(r)) {
          placed = true;
          break;
        }
    }
  }

  // A via centre, and the centres closer than the pitch taken away.
  void place(double x, double y) {
    points_.push_back({Yscale_remove_epsilon(x), Yscale_remove_epsilon(y)});
    YRECT block = {x - (px_ - margin_), y - (py_ - margin_), x + (px_ - margin_), y + (py_ - margin_)};
    tile_create(PLANE_TEMP, layer_, &block, 0, TD_OBS);
  }

  int layer_, net_;
  double px_, py_, grid_, margin_;
  std::vector<StrapPoint> points_;
};

// The via placement for a node of `layer` entering at `box` towards
// `target_layer`, without a deck.
int place_via(int layer, const YRECT &box, YRECT *overlap, int net, int target_layer, RouterVia *via, int mode) {
  EXPAND node = {};
  node.layer = layer;
  node.rect = node.entry = node.via_box = box;
  node.direction = DIR_START;
  double offsets[4] = {0, 0, 0, 0};
  return check_oversize_via(&node, overlap, net, target_layer, via, offsets, nullptr, 0, nullptr, mode);
}

// The region nearest the goals for the via from `tile` to the layer above;
// 0 when the layer is not that one or no region exists.
RouterVia *pin_via_region(YTILE *tile, const YRECT *box, int layer, int *net, YRECT *region) {
  auto *d = tile ? static_cast<TILEDATA *>(tile->data) : nullptr;
  if (!d || layer != d->layer + 1) return nullptr;
  RouterVia *via = first_up_via(d->layer);
  if (!via) return nullptr;
  *net = d->net;
  *region = *box;
  return place_via(d->layer, *box, region, d->net, layer, via, 1) ? via : nullptr;
}

}  // namespace

std::vector<StrapPoint> strap_via_points(const YRECT *area, int layer, int other_layer, int net, RouterVia *via,
                                      int *found) {
  RouterTech *t = T();
  *found = 0;
  std::vector<StrapPoint> points;
  if (!via) via = first_up_via(std::min(layer, other_layer));
  if (!via) {
    Ymessage_print2(YMSG_ERROR, "strap_router", "No via defined between layers.\n");
    return points;
  }
  double px, py;
  cut_pitch(via, &px, &py);
  if (px <= 2 * t->eps || py <= 2 * t->eps) return points;
  // The via's footprint over its two layers; its centres keep it inside the area.
  const ViaRectangle &a = via->lower_rect, &b = via->upper_rect;
  double left = -std::min(a.x1, b.x1), right = std::max(a.x2, b.x2);
  double bottom = -std::min(a.y1, b.y1), top = std::max(a.y2, b.y2);
  const double slack = t->eps / 2;
  YRECT box = {area->x1 + left - slack, area->y1 + bottom - slack, area->x2 - right + slack, area->y2 - top + slack};
  if (box.x1 >= box.x2 || box.y1 >= box.y2) return points;
  const int saved = umodeG;
  umodeG |= UMODE_FULL_REPAINT;
  YRECT overlap = box;
  *found = place_via(layer, box, &overlap, net, other_layer, via, 0);
  if (*found) {
    StrapFill fill(other_layer, net, px, py);
    fill.run();
    points = fill.points();
  }
  for (int l : {layer, other_layer})
    if (YTILEPLANE *p = tile_plane(PLANE_TEMP, l)) Ytile_empty(p);
  umodeG = (umodeG & ~UMODE_FULL_REPAINT) | (saved & UMODE_FULL_REPAINT);
  return points;
}

int strap_router(const YRECT *area, int layer, int other_layer, int net, RouterVia *via, int as_pin) {
  if (as_pin) {
    Ymessage_print2(YMSG_ERROR, "strap_router", "Straps cannot be collected into a pin; nothing placed.\n");
    return 0;
  }
  if (!via) via = first_up_via(std::min(layer, other_layer));
  int found = 0;
  for (const StrapPoint &p : strap_via_points(area, layer, other_layer, net, via, &found))
    _create_via(PLANE_REAL, via, p.x, p.y, net, 1);
  return found;
}

YTILE *preroute_vpin(YTILE *tile, const YRECT *box, double x, double y, int layer) {
  int net = 0;
  YRECT region;
  RouterVia *via = pin_via_region(tile, box, layer, &net, &region);
  if (!via) return nullptr;
  double vx = Yscale_remove_epsilon(nearest(region.x1, region.x2, x));
  double vy = Yscale_remove_epsilon(nearest(region.y1, region.y2, y));
  _create_via(PLANE_REAL, via, vx, vy, net, 0);
  YTILE *upper = Ytile_find(tile_plane(PLANE_REAL, layer), vx, vy);
  return upper && upper->data ? upper : nullptr;
}

RouterVia *fastroute_pin(YTILE *tile, const YRECT *box, double *x, double *y, int layer) {
  int net = 0;
  YRECT region;
  RouterVia *via = pin_via_region(tile, box, layer, &net, &region);
  if (!via) return nullptr;
  *x = Yscale_remove_epsilon(nearest(region.x1, region.x2, *x));
  *y = Yscale_remove_epsilon(nearest(region.y1, region.y2, *y));
  return via;
}
