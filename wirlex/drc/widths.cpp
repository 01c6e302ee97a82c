// Width checks by opening the metal on tile planes: eroded by half the
// required width wherever there is space, grown back; what does not come
// back is narrower than the width, and what comes back at a rule's width is
// wide metal that keeps the rule's spacing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "checks.h"
#include "maze.h"
#include "net_groups.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

void empty_scratch() {
  for (int l = 1; l <= router_tech()->nlayers; l++) {
    Ytile_empty(tmp2_tilesG[l]);
    Ytile_empty(vtmp2_tilesG[l]);
  }
}

// Every data tile of `from`, grown, painted with its own data into `to`.
void width_process_grow(YTILEPLANE *from, YTILEPLANE *to, double dx, double dy) {
  std::vector<std::pair<YRECT, void *>> kept;
  for_tiles(from, kWholePlane, [&](YTILE *t, const YRECT &r) {
    if (t->data) kept.push_back({{r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}, t->data});
    return true;
  });
  for (auto &[r, d] : kept) Ytile_add(to, &r, d);
}

// The routed tiles of a net on the routing layers; false when it cannot be traced.
bool traced_tiles(int net, const char *routine, std::vector<YTILE *> &out) {
  YHASH *groups = trace_net_routes(netarrayG[net], net, nullptr, 0);
  if (!groups) {
    Ymessage_print2(YMSG_ERROR, routine, "Could not trace net:%d\n", net);
    return false;
  }
  for (void *g = Yhash_enumerate(groups, 1); g; g = Yhash_enumerate(groups, 0))
    for (void *v = Yhash_enumerate(static_cast<YHASH *>(g), 1); v; v = Yhash_enumerate(static_cast<YHASH *>(g), 0)) {
      auto *tile = static_cast<YTILE *>(v);
      TILEDATA *d = data_of(tile);
      if (d && d->layer >= 1 && d->layer <= router_tech()->nrouting) out.push_back(tile);
    }
  free_groups(groups);
  return true;
}

bool own_width(int net) { return net >= 1 && net <= numnetsG && (netarrayG[net]->flags & NETF_OWN_WIDTH); }

void half_widths(int net, int layer, double *hx, double *hy) {
  RouterTech *t = router_tech();
  if (own_width(net)) {
    *hx = special_net_width(net, layer) / 2, *hy = special_net_width_vert(net, layer) / 2;
  } else {
    *hx = t->half_width[layer], *hy = t->half_width_vert[layer];
  }
}

// One net's metal opened by its own (or its layers') half widths into the
// verification planes; the layers it touches.
std::vector<int> width_load_undersize_net(int net) {
  std::vector<YTILE *> tiles;
  std::vector<int> layers;
  if (!traced_tiles(net, "width_load_undersize_net", tiles)) return layers;
  const double eps = router_tech()->eps;
  TILEDATA *marker = tiledata(0x11, 1, net);
  for (YTILE *tile : tiles) {
    const int l = data_of(tile)->layer;
    if (std::find(layers.begin(), layers.end(), l) == layers.end()) layers.push_back(l);
    YRECT r, c;
    Ytile_rect_orient(rtilesG[l], tile, &r);
    c = r;
    Ytile_add(tmp2_tilesG[l], &r, marker);
    Ytile_add(vtmp2_tilesG[l], &c, marker);
  }
  std::sort(layers.begin(), layers.end());
  for (int l : layers) {
    double hx, hy;
    half_widths(net, l, &hx, &hy);
    width_process_shrink(vtmp2_tilesG[l], tmp2_tilesG[l], hx - eps, hy - eps);
    Ytile_empty(vtmp2_tilesG[l]);
    width_process_grow(tmp2_tilesG[l], verify_planesG[l], hx - eps, hy - eps);
    Ytile_empty(tmp2_tilesG[l]);
  }
  return layers;
}

// The layer's metal of nets, each piece marked with its net, into the
// layer's scratch plane.
void width_copy_metal(int layer, YTILEPLANE **planes) {
  std::vector<std::pair<YRECT, TILEDATA *>> metal;
  for_tiles(planes[layer], kWholePlane, [&](YTILE *t, const YRECT &r) {
    TILEDATA *d = data_of(t);
    if (d && d->net > 0 && (d->flags & TD_INSULATOR) != TD_INSULATOR)
      metal.push_back({r, tiledata(0x11, layer, d->net)});
    return true;
  });
  for (auto &[r, d] : metal) Ytile_add(tmp2_tilesG[layer], &r, d);
}

// The opening of one layer's metal with a box of half sides (dx, dy) into
// the verification plane: other nets' metal does not erode.
void width_load_layer(int layer, YTILEPLANE **planes, double dx, double dy) {
  width_copy_metal(layer, planes);
  width_process_shrink(planes[layer], tmp2_tilesG[layer], dx, dy);
  width_process_grow(tmp2_tilesG[layer], verify_planesG[layer], dx, dy);
  Ytile_empty(tmp2_tilesG[layer]);
}

// What the opening did not give back, on the noted layers, is reported.
int width_load_subtract(int net, const std::vector<int> &layers, YTILEPLANE **planes, NetSet *nets,
                        drc_database *store) {
  if (net) {
    std::vector<YTILE *> tiles;
    if (!traced_tiles(net, "width_load_subtract", tiles)) return 0;
    for (YTILE *tile : tiles) {
      TILEDATA *d = data_of(tile);
      YRECT r;
      Ytile_rect_orient(rtilesG[d->layer], tile, &r);
      tile_create(PLANE_TEMP2, d->layer, &r, net, d->flags);
    }
  } else {
    for (int layer : layers)
      for_tiles(planes[layer], kWholePlane, [&](YTILE *t, const YRECT &r) {
        if (t->data && data_of(t)->net > 0) {
          YRECT c = r;
          Ytile_add(tmp2_tilesG[layer], &c, t->data);
        }
        return true;
      });
  }
  RouterTech *t = router_tech();
  int count = 0;
  for (int layer : layers) {
    YTILEPLANE *work = tmp2_tilesG[layer];
    std::vector<YRECT> opened;
    for_tiles(verify_planesG[layer], kWholePlane, [&](YTILE *v, const YRECT &r) {
      if (v->data) opened.push_back(r);
      return true;
    });
    for (YRECT &r : opened) Ytile_add(work, &r, nullptr);
    Ytile_empty(verify_planesG[layer]);
    double w = t->width[layer], wv = t->width_vert[layer];
    if (own_width(net)) w = special_net_width(net, layer), wv = special_net_width_vert(net, layer);
    for_tiles(work, kWholePlane, [&](YTILE *tile, const YRECT &r) {
      TILEDATA *d = data_of(tile);
      if (!d || ((d->flags & TD_PIN) && !pin_errors()) || (d->flags & TD_INSULATOR) == TD_INSULATOR) return true;
      count++;
      verify_add_net(nets, d->net);
      if (store) {
        store_one(store, VIO_WIDTH, r, d, layer);
        return true;
      }
      if (nets) return true;
      if (std::fabs(w - wv) >= kTie)
        Ymessage_print2(YMSG_ERROR, "verify_width",
                        "net:%d layer:%s width:%s height:%s min_width:%s min_width_vert:%s\n", d->net,
                        router_layer_name(layer), verify_length(r.x2 - r.x1).c_str(),
                        verify_length(r.y2 - r.y1).c_str(), verify_length(w).c_str(), verify_length(wv).c_str());
      else
        Ymessage_print2(YMSG_ERROR, "verify_width", "net:%d layer:%s width:%s height:%s min_width:%s\n", d->net,
                        router_layer_name(layer), verify_length(r.x2 - r.x1).c_str(),
                        verify_length(r.y2 - r.y1).c_str(), verify_length(w).c_str());
      verify_print_position(r, false);
      return true;
    });
    Ytile_empty(work);
  }
  return count;
}

// How far two shapes apart by gx, gy run side by side: their overlap
// across the gap; 0 corner to corner.
double parallel_run(double gx, double gy) {
  if (gx > 0 && gy < 0) return -gy;
  if (gy > 0 && gx < 0) return -gx;
  return 0;
}

// A rule of the wide shape's own width, or the spacing table, allows the gap.
bool wide_spacing_allowed(int layer, double w, double gx, double gy) {
  const double d = std::max(gx, gy), run = parallel_run(gx, gy);
  RouterTech *t = router_tech();
  for (WideRule *r = t->wide_rules[layer]; r; r = r->next)
    if (std::fabs(r->high - w) < kTie && r->spacing <= d && run >= r->run_length - t->eps) return true;
  if (t->spacing_rec && t->spacing_rec[layer] && t->spacing_rec[layer]->table)
    return d >= spacing_table_lookup(layer, w, run);
  return false;
}

// The neighbours of one piece R of wide metal closer than the rule's
// spacing; the last one found, or null.
YTILE *wide_wire_spacing(YTILEPLANE **planes, YTILE *T, const YRECT &R, WideRule *rule, drc_database *store,
                         NetSet *nets) {
  if (!T) return nullptr;
  TILEDATA *d = data_of(T);
  if (!d) {
    Ymessage_print(YMSG_ERROR, "wide_wire_spacing", "Unexpected space found.\n");
    return nullptr;
  }
  const int L = d->layer, n = d->net;
  const double eps = router_tech()->eps, s = rule->spacing;
  const double w = std::min(R.x2 - R.x1, R.y2 - R.y1);
  const bool wsamenet = emodeG & EMODE_WSAMENET, print = !store && !nets;
  YTILE *found = nullptr;
  for_tiles(planes[L], {R.x1 - (s - 2 * eps), R.y1 - (s - 2 * eps), R.x2 + (s - 2 * eps), R.y2 + (s - 2 * eps)},
            [&](YTILE *N, const YRECT &nr) {
              TILEDATA *e = data_of(N);
              if (!e || e->flags == TD_RIPUP || e->flags == TD_KEEPIN) return true;
              if (!wsamenet) {
                if (e->net == n || ((e->flags & TD_PIN) && verify_global_net(e->net))) return true;
              } else if (e->flags & (TD_OBS | TD_KEEPIN)) {
                return true;
              }
              if ((e->flags & TD_PIN) && !pin_errors()) return true;
              // A neighbour that is wide metal too is met from both sides:
              // that pair is looked at once.
              YTILE *opened = Ytile_find(verify_planesG[L], (nr.x1 + nr.x2) / 2, (nr.y1 + nr.y2) / 2);
              if (opened && opened->data &&
                  (std::fabs(nr.x1 - R.x1) < kTie ? nr.y1 < R.y1 : nr.x1 < R.x1))
                return true;
              const double gx = std::max(nr.x1, R.x1) - std::min(nr.x2, R.x2);
              const double gy = std::max(nr.y1, R.y1) - std::min(nr.y2, R.y2);
              // The wire's own metal that touches the wide shape is part of it.
              if (e->net == n && gx <= 0 && gy <= 0) return true;
              if (!(e->flags & TD_OBS) && !(d->flags & TD_OBS)) {
                if (gx > 0 && gy > 0 && gx * gx + gy * gy >= s * s) return true;
              } else if (!(gx < 0 && gy < 0)) {
                return true;
              }
              if ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(n, e->net)) return true;
              // A rule of long runs holds only where the two run side by side that far.
              if (rule->run_length > 0 && parallel_run(gx, gy) < rule->run_length - eps) return true;
              if (std::fabs(w - rule->low) < kTie && wide_spacing_allowed(L, w, gx, gy)) return true;
              found = N;
              verify_add_net(nets, e->net);
              verify_add_net(nets, n);
              if (store) {
                RouterViolation *v = verify_new_violation(store, VIO_WIDE);
                v->x1 = R.x1, v->y1 = R.y1, v->x2 = R.x2, v->y2 = R.y2;
                v->data1 = d, v->shape2 = nr, v->data2 = e, v->ref = T, v->ref2 = N, v->ref3 = rule;
                v->rlayer1 = v->rlayer2 = L;
                YRECT area;
                calc_error_area(&nr, &R, &area);
                verify_store_add(store, &area, v);
              } else if (print) {
                Ymessage_print2(YMSG_ERROR, "verify_wide_wires", "nets: %s (%d) & %s (%d) xdist:%s ydist:%s layer:%s\n",
                                full_netname(n), n, full_netname(e->net), e->net, verify_length(gx).c_str(),
                                verify_length(gy).c_str(), router_layer_name(L));
                verify_print_position(R, false);
                verify_print_position(nr, true);
              }
              return true;
            });
  return found;
}

// The wide shapes of every rule of every routing layer that has such rules:
// fn(layer, rule, wide piece, tile of the layer under it).  The metal
// eroded for one rule is eroded on for the next, wider one (eroding by one
// box and then by a larger one leaves what the larger one alone leaves),
// so each erosion looks only at what is left of the metal.
template <typename F>
void for_wide_shapes(YTILEPLANE **planes, F fn) {
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (!t->wide_rules[layer] || !(t->direction[layer] & 0xf)) continue;
    YTILEPLANE *work = tmp2_tilesG[layer];
    double eroded = -1;
    for (WideRule *r = t->wide_rules[layer]; r; r = r->next) {
      const double d = r->low / 2 - t->eps;
      if (d < eroded || eroded < 0) width_copy_metal(layer, planes);
      width_process_shrink(planes[layer], work, d, d);
      eroded = d;
      width_process_grow(work, verify_planesG[layer], d, d);
      std::vector<YRECT> pieces;
      for_tiles(verify_planesG[layer], kWholePlane, [&](YTILE *v, const YRECT &rr) {
        if (v->data) pieces.push_back(rr);
        return true;
      });
      for (const YRECT &R : pieces)
        fn(layer, r, R, Ytile_find(planes[layer], (R.x1 + R.x2) / 2, (R.y1 + R.y2) / 2));
      Ytile_empty(verify_planesG[layer]);
    }
    Ytile_empty(work);
  }
}

}  // namespace

int verify_widths(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  empty_scratch();
  int count = 0;
  for (int n = net ? net : 1; n <= (net ? net : numnetsG); n++) {
    if (!net && !own_width(n)) continue;
    std::vector<int> layers = width_load_undersize_net(n);
    count += width_load_subtract(n, layers, planes, nets, store);
  }
  if (net) return count;
  RouterTech *t = router_tech();
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (!(t->direction[layer] & 0xf)) continue;
    width_load_layer(layer, planes, t->half_width[layer] - t->eps, t->half_width_vert[layer] - t->eps);
    count += width_load_subtract(0, {layer}, planes, nets, store);
  }
  return count;
}

int verify_wide_wires(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  if (!router_tech()->wide_rules) return 0;
  empty_scratch();
  if (net) return 0;
  int count = 0;
  for_wide_shapes(planes, [&](int, WideRule *r, const YRECT &R, YTILE *T) {
    if (wide_wire_spacing(planes, T, R, r, store, nets)) count++;
  });
  return count;
}
