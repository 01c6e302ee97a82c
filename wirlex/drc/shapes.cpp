// Checks of single shapes: the manufacturing grid, the metal about each via,
// cut sizes, and metal narrower than its layer's width.
#include <cmath>

#include "checks.h"
#include "ymessage.h"

using namespace verify_detail;

namespace {

void store_one(drc_database *store, int kind, const YRECT &r, TILEDATA *d, int layer, void *ref = nullptr) {
  RouterViolation *v = verify_new_violation(store, kind);
  v->x1 = r.x1, v->y1 = r.y1, v->x2 = r.x2, v->y2 = r.y2;
  v->data1 = d, v->rlayer1 = layer, v->ref = ref;
  verify_store_add(store, &r, v);
}

bool cut_layer(int layer) { return router_tech()->layer_type[layer] & YLAYER_CUT; }

}  // namespace

int verify_grid(YTILEPLANE **planes, drc_database *store, int, int net) {
  const double g = router_tech()->mgrid;
  if (g <= 0) return 0;
  int found = 0;
  for_data_tiles(planes, 1, router_tech()->nrouting, net, [&](int layer, YTILE *t, const YRECT &r) {
    TILEDATA *d = data_of(t);
    if (d->flags == TD_RIPUP || (d->flags & TD_OBS) || d->flags == TD_KEEPIN) return;
    if (!off_grid(r.x1, g) && !off_grid(r.y1, g) && !off_grid(r.x2, g) && !off_grid(r.y2, g)) return;
    found = 1;
    if (store) {
      store_one(store, VIO_OFFGRID, r, d, layer);
      return;
    }
    Ymessage_print2(YMSG_ERROR, "verify_grid", "net:%d layer:%s\n", d->net, router_layer_name(layer));
    verify_print_position(r, false);
  });
  return found;
}

int verify_vias(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  if (!(emodeG & EMODE_VIA)) return 0;
  RouterTech *t = router_tech();
  int layers = 0;
  for (int layer = 1; layer <= t->nlayers; layer++) {
    if (!cut_layer(layer)) continue;
    int found = 0;
    for_data_tiles(planes, layer, layer, net, [&](int, YTILE *tile, const YRECT &r) {
      TILEDATA *d = data_of(tile);
      if (!d->net || ((d->flags & TD_PIN) && !pin_errors())) return;
      RouterVia *v = via_type(layer, d->flags, 1);
      if (!v) return;
      const ViaRectangle *encl[2] = {&v->lower_encl, &v->upper_encl};
      const int sides[2] = {v->lower, v->upper};
      int kind = 0, other = 0;
      YRECT hit{};
      for (int k = 0; k < 2 && !kind; k++) {
        const ViaRectangle &e = *encl[k];
        YRECT area{r.x1 + e.x1, r.y1 + e.y1, r.x2 + e.x2, r.y2 + e.y2};
        for_tiles(planes[sides[k]], area, [&](YTILE *m, const YRECT &mr) {
          TILEDATA *md = data_of(m);
          if (!md || (md->flags & TD_OBS))
            kind = VIO_VIA_COVER;
          else if (md->net != d->net &&
                   !((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(md->net, d->net)))
            kind = VIO_VIA_SHORT, other = md->net;
          hit = mr;
          return kind == 0;
        });
      }
      if (!kind) return;
      found = 1;
      verify_add_net(nets, d->net);
      if (store) {
        RouterViolation *x = verify_new_violation(store, kind);
        x->x1 = r.x1, x->y1 = r.y1, x->x2 = r.x2, x->y2 = r.y2;
        x->data1 = d, x->shape2 = hit, x->rlayer1 = layer;
        x->ref = reinterpret_cast<void *>(static_cast<intptr_t>(other));
        verify_store_add(store, &r, x);
      } else if (!nets) {
        if (kind == VIO_VIA_COVER)
          Ymessage_print2(YMSG_ERROR, "verify_via", "net:%s (%d) uncovered\n", full_netname(d->net), d->net);
        else
          Ymessage_print2(YMSG_ERROR, "verify_via", "net:%s (%d) via short to net:%s (%d)\n", full_netname(d->net),
                          d->net, full_netname(other), other);
        verify_print_position(r, false);
      }
    });
    layers += found;
  }
  return layers;
}

int verify_samenet_cutsizes(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  if (!(emodeG & EMODE_CUTSIZE)) return 0;
  RouterTech *t = router_tech();
  int layers = 0;
  for (int layer = t->nrouting + 1; layer <= t->nlayers; layer++) {
    if (!cut_layer(layer)) continue;
    int found = 0;
    for_data_tiles(planes, layer, layer, net, [&](int, YTILE *tile, const YRECT &r) {
      TILEDATA *d = data_of(tile);
      if ((d->flags & TD_OBS) || !d->net || ((d->flags & TD_PIN) && !pin_errors())) return;
      if (!(d->flags & TD_VIA)) {
        verify_add_net(nets, d->net);
        if (!store && !nets) Ymessage_print2(YMSG_ERROR, "verify_samenet_cutsize", "Unexpected tile type in via plane\n");
        return;
      }
      RouterVia *v = via_type(layer, d->flags, 1);
      if (!v) return;
      const double w = r.x2 - r.x1, h = r.y2 - r.y1;
      const double cw = v->cut_rect.x2 - v->cut_rect.x1, ch = v->cut_rect.y2 - v->cut_rect.y1;
      if (std::fabs(w - cw) < kTie && std::fabs(h - ch) < kTie) return;
      if ((d->flags & TD_PIN) && w * h >= cw * ch) return;
      found = 1;
      verify_add_net(nets, d->net);
      if (store) {
        store_one(store, VIO_CUTSIZE, r, d, layer, v);
        return;
      }
      if (nets) return;
      Ymessage_print2(YMSG_ERROR, "verify_samenet_cutsize", "net: %s (%d) via cut size mismatch on layer:%s\n",
                      full_netname(d->net), d->net, router_layer_name(layer));
      Ymessage_print2(YMSG_ERROR, nullptr, "           (%s x %s) found versus (%s x %s) required\n",
                      verify_length(w).c_str(), verify_length(h).c_str(), verify_length(cw).c_str(),
                      verify_length(ch).c_str());
      verify_print_position(r, false);
    });
    layers += found;
  }
  return layers;
}

namespace {

// The opening of one layer's metal with a box of half sides (dx, dy) into
// the verification plane: other nets' metal does not erode.
void width_load_layer(int layer, YTILEPLANE **planes, double dx, double dy) {
  YTILEPLANE *work = tmp2_tilesG[layer];
  std::vector<std::pair<YRECT, TILEDATA *>> metal;
  std::vector<YRECT> space;
  for_tiles(planes[layer], kWholePlane, [&](YTILE *t, const YRECT &r) {
    TILEDATA *d = data_of(t);
    if (d && d->net > 0 && (d->flags & TD_INSULATOR) != TD_INSULATOR)
      metal.push_back({r, tiledata(0x11, layer, d->net)});
    if (!d || d->net < 1)
      space.push_back({std::max(r.x1 - dx, -YTILE_MAX), std::max(r.y1 - dy, -YTILE_MAX),
                       std::min(r.x2 + dx, YTILE_MAX), std::min(r.y2 + dy, YTILE_MAX)});
    return true;
  });
  for (auto &[r, d] : metal) Ytile_add(work, &r, d);
  for (YRECT &r : space) Ytile_add(work, &r, nullptr);
  std::vector<std::pair<YRECT, void *>> kept;
  for_tiles(work, kWholePlane, [&](YTILE *t, const YRECT &r) {
    if (t->data) kept.push_back({{r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}, t->data});
    return true;
  });
  for (auto &[r, d] : kept) Ytile_add(verify_planesG[layer], &r, d);
  Ytile_empty(work);
}

// What the opening did not give back is reported.
int width_load_subtract(int layer, YTILEPLANE **planes, NetSet *nets, drc_database *store) {
  YTILEPLANE *work = tmp2_tilesG[layer];
  for_tiles(planes[layer], kWholePlane, [&](YTILE *t, const YRECT &r) {
    if (t->data && data_of(t)->net > 0) {
      YRECT c = r;
      Ytile_add(work, &c, t->data);
    }
    return true;
  });
  std::vector<YRECT> opened;
  for_tiles(verify_planesG[layer], kWholePlane, [&](YTILE *t, const YRECT &r) {
    if (t->data) opened.push_back(r);
    return true;
  });
  for (YRECT &r : opened) Ytile_add(work, &r, nullptr);
  Ytile_empty(verify_planesG[layer]);
  RouterTech *t = router_tech();
  const double w = t->width[layer], wv = t->width_vert[layer];
  int count = 0;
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
      Ymessage_print2(YMSG_ERROR, "verify_width", "net:%d layer:%s width:%s height:%s min_width:%s min_width_vert:%s\n",
                      d->net, router_layer_name(layer), verify_length(r.x2 - r.x1).c_str(),
                      verify_length(r.y2 - r.y1).c_str(), verify_length(w).c_str(), verify_length(wv).c_str());
    else
      Ymessage_print2(YMSG_ERROR, "verify_width", "net:%d layer:%s width:%s height:%s min_width:%s\n", d->net,
                      router_layer_name(layer), verify_length(r.x2 - r.x1).c_str(),
                      verify_length(r.y2 - r.y1).c_str(), verify_length(w).c_str());
    verify_print_position(r, false);
    return true;
  });
  Ytile_empty(work);
  return count;
}

}  // namespace

int verify_widths(YTILEPLANE **planes, drc_database *store, NetSet *nets, int net) {
  if (net) return 0;
  RouterTech *t = router_tech();
  int count = 0;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    if (!(t->direction[layer] & 0xf)) continue;
    const double hx = t->half_width[layer], hy = t->half_width_vert[layer];
    width_load_layer(layer, planes, hx - t->eps, hy - t->eps);
    count += width_load_subtract(layer, planes, nets, store);
  }
  return count;
}
