// Notch filling: each net's routed metal is grown by half its spacing, the
// grown shapes of the net are merged and shrunk back by the same amount, and
// what the closing adds fills the net's gaps narrower than its spacing.
// Both temporary planes of a layer hold the grown shapes: the first merged
// per net (or mega net), the second with each shape's own net.
#include <algorithm>
#include <vector>

#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "repair.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

constexpr double kTiny = 1e-5;
const YRECT kAll{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }

int pin_count(int net) {
  int n = 0;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) n++;
  return n;
}

bool mega_nets_whole(int flags) { return nummegaG > 0 && !(flags & NOTCH_SINGLE_NETS); }

// The growth of a shape of `net`: a given amount (one epsilon short from 1
// on), else half the net's spacing less one epsilon.
double growth(double given, int layer, int net, int spacing_flags) {
  const double eps = router_tech()->eps;
  if (given >= 0) return given >= 1 ? given - eps : given;
  return common_spacing(layer, net, spacing_flags) - eps;
}

// The shrink of a unit's shapes: the given amount, else the largest half
// spacing of its nets, so that every net is shrunk by what it grew.
double shrink(double given, int layer, const std::vector<int> &nets, int spacing_flags) {
  if (given >= 0) return given;
  double s = 0;
  for (int n : nets) s = std::max(s, common_spacing(layer, n, spacing_flags));
  return s;
}

// The nets one index of the fill takes: a net, or the active members of a
// mega net.
std::vector<int> unit_nets(int index, int flags) {
  std::vector<int> nets;
  auto take = [&](int n) {
    if (!(rnet(n)->rflags & NET_ROUTE)) return;
    const int pins = pin_count(n);
    if (!pins) return;  // nothing to trace from
    if (pins == 1) restore_net_pins(n, 2, nullptr);
    nets.push_back(n);
  };
  if (!mega_nets_whole(flags)) {
    if (index >= 1 && index <= numnetsG) take(index);
    return nets;
  }
  for (int n = 1; n <= numnetsG; n++)
    if (rnet(n)->mega == index) take(n);
  return nets;
}

// Grows the traced tiles of a net into both temporary planes; the layers
// loaded are marked in `used`.  `only` limits the load to one layer.
void load_oversize(int net, int unit_net, int only, double dx, double dy, int flags, std::vector<char> &used) {
  const int saved = vmodeG;
  if (mega_nets_whole(flags)) vmodeG |= VMODE_EQUIV_PIN_TILES;
  YHASH *groups = trace_net_routesG(netarrayG[net], net, nullptr, 0);
  vmodeG = saved;
  if (!groups) {
    Ymessage_print2(YMSG_ERROR, "notch_load_oversize", "Could not trace net:%d\n", net);
    return;
  }
  const int routing = router_tech()->nrouting;
  for (void *g = Yhash_enumerate(groups, 1); g; g = Yhash_enumerate(groups, 0))
    for (void *v = Yhash_enumerate(static_cast<YHASH *>(g), 1); v; v = Yhash_enumerate(static_cast<YHASH *>(g), 0)) {
      auto *tile = static_cast<YTILE *>(v);
      TILEDATA *d = data_of(tile);
      if (!d || d->layer < 1 || d->layer > routing || (only && d->layer != only)) continue;
      const int l = d->layer;
      used[l] = 1;
      YRECT r;
      Ytile_rect_orient(rtilesG[l], tile, &r);
      const double gx = growth(dx, l, d->net, 0x20), gy = growth(dy, l, d->net, 0x30);
      YRECT grown{r.x1 - gx, r.y1 - gy, r.x2 + gx, r.y2 + gy};
      tile_create(PLANE_TEMP, l, &grown, unit_net, 0x11);
      tile_create(PLANE_TEMP2, l, &grown, d->net, 0x11);
    }
  free_groups(groups);
}

// Whether a free piece of fill may be laid: not with the NOTCH_ROUTING_ONLY
// flag when the net's metal it joins is pins alone, and never against
// another net's metal (the fill would short it).
bool fill_allowed(int layer, int net, const YRECT &piece, int flags) {
  const double eps = router_tech()->eps;
  YRECT around{piece.x1 - eps, piece.y1 - eps, piece.x2 + eps, piece.y2 + eps};
  bool routing = false, other = false;
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *t = Ytile_enumerate(plane, &around, nullptr); t && !other; t = Ytile_enumerate(plane, &around, t)) {
    TILEDATA *d = data_of(t);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    // Corners alone do not join.
    const bool side = (r.x1 < piece.x2 && r.x2 > piece.x1) || (r.y1 < piece.y2 && r.y2 > piece.y1);
    if (!side) continue;
    if (d->net == net || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(d->net, net)))
      routing |= !(d->flags & TD_PIN);
    else if (d->net > 0)
      other = true;
  }
  return !other && (routing || !(flags & NOTCH_ROUTING_ONLY));
}

// The fill a closing of one unit gives, on every loaded layer, then both
// temporary planes emptied.
void shrink_layers(const std::vector<char> &used, const std::vector<int> &nets, double dx, double dy, int flags) {
  for (int l = 1; l < static_cast<int>(used.size()); l++)
    if (used[l]) notch_undersize_process(PLANE_REAL, l, shrink(dx, l, nets, 0x20), shrink(dy, l, nets, 0x30), flags);
}

void fill_pass(int net, int layer, double dx, double dy, int flags) {
  RouterTech *t = router_tech();
  for (int l = 1; l <= t->nlayers; l++) {
    Ytile_empty(tmp_tilesG[l]);
    Ytile_empty(tmp2_tilesG[l]);
  }
  int first = 1, last = mega_nets_whole(flags) ? nummegaG : numnetsG;
  if (net) first = last = net;
  std::vector<char> used(static_cast<size_t>(t->nrouting) + 1);
  for (int index = first; index <= last; index++) {
    const std::vector<int> nets = unit_nets(index, flags);
    if (nets.empty()) continue;
    const int unit_net = mega_nets_whole(flags) ? mega_netarrayG[index] : index;
    std::fill(used.begin(), used.end(), 0);
    for (int n : nets) load_oversize(n, unit_net, layer, dx, dy, flags, used);
    shrink_layers(used, nets, dx, dy, flags);
  }
}

}  // namespace

void notch_undersize_process(int plane, int layer, double dx, double dy, int flags) {
  YTILEPLANE *merged = tmp_tilesG[layer], *own = tmp2_tilesG[layer];
  YTILEPLANE *real = tile_plane(plane, layer);
  width_process_shrink(merged, own, dx, dy);
  // The closed shapes' parts that are free in the real plane.
  struct Piece {
    YRECT rect;
    int net;
  };
  std::vector<Piece> pieces;
  YRECT all = kAll;
  for (YTILE *t = Ytile_enumerate(own, &all, nullptr); t; t = Ytile_enumerate(own, &all, t)) {
    if (!t->data) continue;
    YRECT r;
    Ytile_rect_orient(own, t, &r);
    r = {Yscale_remove_epsilon(r.x1), Yscale_remove_epsilon(r.y1), Yscale_remove_epsilon(r.x2),
         Yscale_remove_epsilon(r.y2)};
    if (r.x2 - r.x1 < kTiny || r.y2 - r.y1 < kTiny) continue;
    for (YTILE *s = Ytile_enumerate(real, &r, nullptr); s; s = Ytile_enumerate(real, &r, s)) {
      if (s->data) continue;
      YRECT f;
      Ytile_rect_orient(real, s, &f);
      f = {std::max(f.x1, r.x1), std::max(f.y1, r.y1), std::min(f.x2, r.x2), std::min(f.y2, r.y2)};
      if (f.x2 - f.x1 >= kTiny && f.y2 - f.y1 >= kTiny) pieces.push_back({f, data_of(t)->net});
    }
  }
  std::vector<char> allowed;
  for (const Piece &p : pieces) allowed.push_back(fill_allowed(layer, p.net, p.rect, flags));
  for (size_t i = 0; i < pieces.size(); i++)
    if (allowed[i]) tile_create(plane, layer, &pieces[i].rect, pieces[i].net, TD_METAL);
  Ytile_empty(merged);
  Ytile_empty(own);
}

int notch_fill(int net, int layer, double dx, double dy, int mode, int flags) {
  umodeG |= UMODE_CHANGED;
  fill_pass(net, layer, dx, dy, flags);
  // The repair passes follow a fill of every layer by the default amounts.
  if (layer || dx >= 0 || mode) return 0;
  // Shapes of a mega net are repaired net by net.
  const int repair_net = mega_nets_whole(flags) ? 0 : net;
  for (int pass = 1; pass <= 5; pass++) {
    const long laid = notch_patches_laidG;
    const int spacing = notch_repair_spacing(repair_net);
    const int widths = spacing ? 0 : notch_repair_widths(repair_net);
    // Found but nothing patched: the planes are as the last fill left
    // them, and filling and checking them again would find the same.
    if (notch_patches_laidG == laid) return spacing || widths ? 0 : 1;
    fill_pass(net, 0, dx, dy, flags);
    // A pass that found nothing leaves the planes as it checked them.
    if (!spacing) return widths ? 0 : 1;
  }
  return 0;
}
