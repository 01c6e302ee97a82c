// Putting a pin's tiles back into the planes after something removed them
// (rip-up, repaint, cleanup, resizing), finding a pin's tile in a plane
// family, and the goal sets of a net's first two pins.
#include "pins.h"
#include "yarray.h"
#include "yhash.h"
#include "ymalloc.h"
#include "yquad.h"
#include "yrbtree.h"

YSET *tmp_layersG;

namespace {

constexpr int kNoLayer = 65535;

RouterTech *T() { return router_tech(); }
bool routing_layer(int layer) { return layer >= 1 && layer <= T()->nrouting; }
bool cut_layer(int layer) { return layer >= 1 && layer <= T()->nlayers && (T()->layer_type[layer] & 0x20); }
bool marked(const RouterGpin *g, int j) {
  return g->cover_bits && (g->cover_bits[(j - 1) / 32] >> ((j - 1) % 32) & 1u);
}
YRECT grown(const YRECT &r, double left, double bottom, double right, double top) {
  return {r.x1 - left, r.y1 - bottom, r.x2 + right, r.y2 + top};
}

// A cover tile is re-created only where the net's own metal lies under all
// of it (less eps on every side): then as metal.  false: skip it.
bool covered_by_own_metal(const YRECT &rect, int layer, int net) {
  double u = T()->eps;
  YRECT inner = {rect.x1 + u, rect.y1 + u, rect.x2 - u, rect.y2 - u};
  YTILEPLANE *plane = rtilesG[layer];
  for (YTILE *t = Ytile_enumerate(plane, &inner, nullptr); t; t = Ytile_enumerate(plane, &inner, t))
    if (!t->data || static_cast<TILEDATA *>(t->data)->net != net) return false;
  return true;
}

// The wide-wire entries overlapping an insulator tile of the routed net:
// the contour bloat leaves them alone.
void collect_fat_insulators(const YRECT &rect, int layer) {
  if (!fatG) return;
  if (!fat_insulatorsG) fat_insulatorsG = Yhash_init_pointer(16);
  for (YQUADRECT **trees : {fatG->wires, fatG->pins}) {
    if (!trees || !trees[layer]) continue;
    for (void *e = Yquadrect_enumerate(trees[layer], &rect, 1); e; e = Yquadrect_enumerate(trees[layer], &rect, 0))
      if (!Yhash_find(fat_insulatorsG, e)) Yhash_insert(fat_insulatorsG, e, e);
  }
}

// Clears an area of a caller's plane without recording it in the plane's history.
void clear_unrecorded(YTILEPLANE *plane, YRECT rect) {
  unsigned char on = plane->history_on;
  plane->history_on = 0;
  Ytile_add(plane, &rect, nullptr);
  plane->history_on = on;
}

// The flags a tile is re-created with (step d): the stored flags for the
// tiles that are not the pin's own, vias on cut layers, metal for a covered
// tile, else the stored flags with the region's feed and core bits.
int restored_flags(const RouterGpin *g, int i, int limit, bool covered, int extra) {
  int stored = g->tiles[i].data->flags, layer = g->tiles[i].data->layer;
  if (i > limit) return stored;
  if (cut_layer(layer)) return (stored & TD_VIA) ? stored : TD_VIA;
  if (covered) return (stored & TD_VIA) ? TD_VIA : TD_METAL;
  if (g->rflags1 & RPIN_FEED) return stored;
  return (stored & ~TD_FEED) | extra;
}

// Feed and non-core-cell flags of the pin's tiles (step 2).
int region_flags(YGPIN *pin) {
  bool feed = (pin->mpin->type & 0xf) == 8;
  if (rmodeG & RMODE_VIRTUAL_CHANNEL) {
    int x = feed ? TD_FEED : 0;
    if (pin->inst && pin->inst->model && base_model_type(pin->inst->model) > 0x40) x |= TD_NONCORECELL;
    return x;
  }
  bool contracted = (umodeG & UMODE_CONTRACTED) && !(umodeG & UMODE_FEEDS_RETAINED);
  return feed && !contracted ? TD_FEED : 0;
}

YTILE *pin_tile(int plane, YGPIN *pin, int *layer, bool equivalent) {
  if (!pin) return nullptr;
  RouterGpin *g = rpin(pin);
  int l = g->ntiles2 > 0 && g->tiles[1].data ? g->tiles[1].data->layer : kNoLayer;
  if (layer) *layer = l;
  if (l == 0 || l > T()->nrouting) return nullptr;
  YRECT r = g->tiles[1].rect;
  return equivalent ? tile_get_equiv(plane, l, &r, pin->net) : tile_get(plane, l, &r, tiledata(TD_PIN, l, pin->net));
}

int compare_goal_records(const void *a, const void *b) {
  return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
}

YRBTREE *goal_tree(YTILE *tile, int layer) {
  YRBTREE *tree = Yrbtree_init(compare_goal_records);
  GOAL *goal = YCALLOC(1, GOAL);
  goal->layer = static_cast<unsigned short>(layer);
  goal->tile = tile;
  Ytile_rect_orient(rtilesG[layer], tile, &goal->rect);
  goal->data = static_cast<TILEDATA *>(tile->data);
  Yrbtree_insert(tree, goal);
  return tree;
}

}  // namespace

// The net's wire widths on a layer: its own with mode 0x10, the alternate
// widths while they are on, else the layer's.
void pin_net_widths(int net, int layer, int mode, double *w, double *wv) {
  RouterTech *t = T();
  if ((netarrayG[net]->flags & NETF_OWN_WIDTH) && (mode & 0x10)) {
    *w = special_net_width(net, layer), *wv = special_net_width_vert(net, layer);
  } else if (t->alt_width_on[layer]) {
    *w = t->alt_width[layer], *wv = t->alt_width_vert[layer];
  } else {
    *w = t->width[layer], *wv = t->width_vert[layer];
  }
}

void pin_net_half_widths(int net, int layer, int mode, double *h, double *hv) {
  RouterTech *t = T();
  if ((netarrayG[net]->flags & NETF_OWN_WIDTH) && (mode & 0x10)) {
    *h = special_net_width(net, layer) / 2, *hv = special_net_width_vert(net, layer) / 2;
  } else if (t->alt_width_on[layer]) {
    *h = t->alt_half_width[layer], *hv = t->alt_half_width_vert[layer];
  } else {
    *h = t->half_width[layer], *hv = t->half_width_vert[layer];
  }
}

void restore_pin(YGPIN *pin, int mode, void *planes) {
  RouterGpin *g = rpin(pin);
  if (g->rflags2 & (RPIN_TAKEN_OUT | RPIN_PORT_INITIAL)) return;
  int extra = region_flags(pin);
  int limit = (g->rflags1 & (RPIN_UNEQUIV | RPIN_REORDERED)) == (RPIN_UNEQUIV | RPIN_REORDERED) ? 1 : g->ntiles2;
  int net = pin->net;
  RouterTech *t = T();
  auto **caller_planes = static_cast<YTILEPLANE **>(planes);
  for (int i = 1; i <= g->ntiles2; i++) {
    PinTile &pt = g->tiles[i];
    if (!pt.data) continue;
    int layer = pt.data->layer, stored = pt.data->flags;
    YRECT rect = pt.rect;
    if (net == routing_netG && (stored & TD_INSULATOR) == TD_INSULATOR && fatG) collect_fat_insulators(rect, layer);
    if ((g->rflags1 & RPIN_NOT_CONNECTION) && (mode & 0x10) && !cut_layer(layer)) continue;
    bool covered = false;
    if (marked(g, i) && !output_cover_pins(-1)) {
      if (!covered_by_own_metal(rect, layer, net)) continue;
      covered = true;
    }
    if (i > limit && (mode & 0x20)) return;
    int flags = restored_flags(g, i, limit, covered, extra);
    bool pin_tile_here = (flags & TD_PIN) && routing_layer(layer);
    double w = 0, wv = 0, s[4] = {0, 0, 0, 0};
    if (routing_layer(layer)) {
      pin_net_widths(net, layer, mode, &w, &wv);
      spacing_table_rect(&rect, layer, net, s, 0);
    }
    // The contour growth per side; an obstruction tile grows the same way
    // for itself.
    double u = t->eps;
    YRECT bloated = grown(rect, (2 * s[0] + w) * 0.5 - u, (2 * s[1] + wv) * 0.5 - u, (2 * s[2] + w) * 0.5 - u,
                          (2 * s[3] + wv) * 0.5 - u);
    if (mode & 0x1000) {
      if (!tmp_layersG) tmp_layersG = Yset_init(1, t->nlayers);
      Yset_add(tmp_layersG, layer);
    }
    if (mode & 0x20) tile_create(PLANE_TEMP, layer, &rect, net, flags);
    if (mode & 0x2) {
      if ((mode & 0x10) && !(mode & 0x8) && !(umodeG & UMODE_FULL_REPAINT))
        tile_create(PLANE_REALROUTE, layer, &rect, net, flags);
      else
        tile_create(PLANE_REAL, layer, &rect, net, flags | (stored & TD_CORRECTED));
    }
    if ((mode & 0x4) && routing_layer(layer)) {
      if (flags & TD_PIN)
        tile_create(PLANE_CONTOUR, layer, (mode & 0x10) ? &rect : &bloated, net, flags);
      else if (flags & TD_OBS)
        tile_create(PLANE_CONTOUR, layer, &bloated, net, flags);
    }
    if ((mode & 0x800) && routing_layer(layer)) {
      Yset_add(static_cast<YSET *>(planes), layer);
      YRECT full = grown(rect, w, wv, w, wv);
      tile_create(PLANE_CONTOUR, layer, &full, net, 0x11);
    }
    if (!pin_tile_here || !caller_planes) continue;
    YRECT spaced = grown(rect, s[0], s[1], s[2], s[3]);
    for (int j = 1; j <= t->nrouting; j++) {
      if (!caller_planes[j]) continue;
      if (mode & 0x40) {
        double h, hv;
        pin_net_half_widths(net, j, mode, &h, &hv);
        clear_unrecorded(caller_planes[j], grown(rect, h, hv, h, hv));
      }
      if (mode & 0x100) clear_unrecorded(caller_planes[j], spaced);
    }
    if ((mode & 0x200) && caller_planes[layer]) clear_unrecorded(caller_planes[layer], spaced);
  }
}

void restore_net_pins(int net, int mode, void *planes) {
  if (net < 1 || net > numnetsG) return;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) restore_pin(p, mode, planes);
}

YTILE *find_gpin_tile(int plane, YGPIN *pin, int *layer) { return pin_tile(plane, pin, layer, false); }

YTILE *find_gpin_equiv_tile(int plane, YGPIN *pin, int *layer) { return pin_tile(plane, pin, layer, true); }

YTILE *find_tile(YGPIN *pin, int *layer) {
  return find_gpin_tile((umodeG & UMODE_FULL_REPAINT) ? PLANE_REAL : PLANE_REALROUTE, pin, layer);
}

int find_source_target(int net, YRBTREE **sources, YRBTREE **targets) {
  if (net < 1 || net > numnetsG) return 0;
  YGPIN *first = netarrayG[net]->pins;
  int la = 0, lb = 0;
  YTILE *a = find_gpin_tile(PLANE_REAL, first, &la);
  YTILE *b = first ? find_gpin_tile(PLANE_REAL, first->netnext, &lb) : nullptr;
  if (!a || !b) return 0;
  *sources = goal_tree(a, la);
  *targets = goal_tree(b, lb);
  return 1;
}
