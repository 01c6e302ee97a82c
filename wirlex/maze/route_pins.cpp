// Routing the pins of a side to their virtual pins: a pin whose own tile
// covers its virtual pin needs nothing; every other pin gets a small pin
// patch at the virtual pin and a maze route from its tiles to it, while
// the columns of the side's other virtual pins are kept free.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "keepin.h"
#include "maze.h"
#include "pins.h"
#include "route.h"
#include "yhash.h"
#include "yrbtree.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

constexpr int kColumn = TD_METAL | 1;  // the reserved column of a virtual pin
constexpr double kTol = 0.00001;

bool max_keepins_addedS = false;

RouterTech *T() { return router_tech(); }
int routing_kind() { return full_repaint() ? PLANE_REAL : PLANE_REALROUTE; }
bool exhaustive_search() { return (static_cast<unsigned>(rmodeG) & RMODE_ENUMERATE_PINS) != 0; }

VIRTUALPIN *vpin_of(YGPIN *pin) {
  ROUTERPIN *r = router_pin(pin);
  return r ? r->vpin : nullptr;
}

int compare_goal_records(const void *a, const void *b) {
  return compare_goals(const_cast<void *>(a), const_cast<void *>(b));
}
void free_goal_record(void *g) { free_goal(static_cast<GOAL *>(g)); }

YRBTREE *goal_tree() {
  YRBTREE *tree = Yrbtree_init(compare_goal_records);
  Yrbtree_unique(tree, 1);
  return tree;
}
void add_goal(YRBTREE *tree, YTILE *tile) {
  GOAL *g = new_goal(tile);
  if (g && !Yrbtree_insertIfUnique(tree, g)) free_goal(g);
}

// The contours the changes of the real planes near a pin may have left
// unlike the planes': areas round the changes, painted again as the whole
// rebuild paints them there (the whole rebuild when that cannot be).
struct ContourRepair {
  std::vector<YRECT> areas;
  bool whole = false;
};
ContourRepair repairS;

double contour_reach() {
  double m = 0;
  for (int l = 1; l <= T()->nrouting; l++) m = std::max(m, contour_margin(l));
  return m;
}

YRECT grown(const YRECT &r, double m) { return {r.x1 - m, r.y1 - m, r.x2 + m, r.y2 + m}; }
void join(YRECT &box, const YRECT &r) {
  box = {std::min(box.x1, r.x1), std::min(box.y1, r.y1), std::max(box.x2, r.x2), std::max(box.y2, r.y2)};
}
bool meet(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

void note_area(const YRECT &a) {
  // Areas that meet are painted as one.
  YRECT box = a;
  for (size_t i = 0; i < repairS.areas.size();)
    if (meet(repairS.areas[i], box)) {
      join(box, repairS.areas[i]);
      repairS.areas[i] = repairS.areas.back();
      repairS.areas.pop_back();
      i = 0;
    } else {
      i++;
    }
  repairS.areas.push_back(box);
}

// The rectangle with the real tiles of the layer that touch it: a change
// inside it may cut or join only those.
YRECT touching(int layer, const YRECT &r) {
  YRECT box = r, walk = grown(r, std::max(T()->eps, 1.0));
  YTILEPLANE *p = rtilesG[layer];
  for (YTILE *t = Ytile_enumerate(p, &walk, nullptr); t; t = Ytile_enumerate(p, &walk, t)) {
    if (!t->data) continue;
    YRECT tr;
    Ytile_rect_orient(p, t, &tr);
    join(box, tr);
  }
  return box;
}

// A change of the real plane of a layer inside r: the tiles it may change
// are those touching r before and after, and their contours reach no
// further than the contour margin beyond them.
template <class Change>
void change_real(int layer, const YRECT &r, Change change) {
  YRECT box = touching(layer, r);
  change();
  join(box, touching(layer, r));
  note_area(grown(box, 2 * contour_reach()));
}

// A route's commit repaints contours round the net's new metal: the net's
// committed metal, grown by twice the reach of a repaint round a piece of
// it, holds all it painted.
void note_route(int net) {
  YHASH *traced = trace_committed_net(net);
  if (!traced) return;
  double k = 4 * contour_reach();
  void *key = nullptr;
  for (void *v = Yhash_enumeratek(traced, &key, 1); v; v = Yhash_enumeratek(traced, &key, 0)) {
    auto *tile = static_cast<YTILE *>(key);
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[d->layer], tile, &r);
    note_area(grown(r, k));
  }
  Yhash_free(traced);
}

void repair_contours() {
  bool whole = repairS.whole;
  for (size_t i = 0; i < repairS.areas.size() && !whole; i++) whole = !convert_contours_in(repairS.areas[i]);
  if (whole) convert_to_contours(nullptr);
  repairS = {};
}

// The pin patch at the virtual pin: one wire wide, and as tall as the
// layer's minimum area asks (else one wire).
YRECT vpin_patch(const VPINSIDE *side, const VIRTUALPIN *v) {
  RouterTech *t = T();
  int l = v->layer;
  double w = t->half_width[l], f = w;
  double area = t->min_area ? t->min_area[l] : 0;
  if (area > 0 && t->width[l] > 0) {
    f = area / t->width[l] / 2;
    if (t->mgrid > 0) f = std::ceil(f / t->mgrid - kTol) * t->mgrid;
  }
  double y0 = v->y_fixed ? v->y : side->ycenter;
  return {v->x - w, y0 - f, v->x + w, y0 + f};
}

// The pin's first routing tile on the virtual pin's layer that covers its
// x (with -force, also crossing the band around the reference line).
PinTile *covering_tile(YGPIN *pin, const VIRTUALPIN *v, bool force, double y0f) {
  RouterGpin *g = rpin(pin);
  double w = T()->half_width[v->layer];
  for (int j = 1; j <= g->ntiles; j++) {
    PinTile &t = g->tiles[j];
    if (!t.data || t.data->layer != v->layer) continue;
    if (v->x < t.rect.x1 - kTol || v->x > t.rect.x2 + kTol) continue;
    if (force && (t.rect.y2 < y0f - w || t.rect.y1 > y0f + w)) continue;
    return &t;
  }
  return nullptr;
}

// Cases that need no route: the pin needs no virtual pin, or its own tile
// is the access tile.
bool reached_without_route(YGPIN *pin, VIRTUALPIN *v, bool force, double y0f) {
  if (rpin(pin)->rflags1 & RPIN_NO_VPIN) {
    v->needs_route = 0, v->assigned = 1;
    return true;
  }
  PinTile *own = covering_tile(pin, v, force, y0f);
  if (!own) return false;
  v->tile = own;
  v->x1 = own->rect.x1, v->y1 = own->rect.y1, v->x2 = own->rect.x2, v->y2 = own->rect.y2;
  v->needs_route = 0, v->assigned = 1;
  return true;
}

// The direction bits of the layers routed on, kept for the call.
struct SavedDirections {
  std::vector<int> bits;  // by layer; -1 untouched
  SavedDirections() : bits(static_cast<size_t>(T()->nrouting) + 1, -1) {}
  void relax(int layer) {
    int &b = bits[static_cast<size_t>(layer)];
    if (b >= 0) return;
    b = T()->direction[layer];
    T()->direction[layer] |= YDIR_MINIMAL;
  }
  ~SavedDirections() {
    for (int l = 1; l < static_cast<int>(bits.size()); l++)
      if (bits[static_cast<size_t>(l)] >= 0) T()->direction[l] = bits[static_cast<size_t>(l)];
  }
};

// Commits the net's route: the commit traces it from the net's first pin,
// so the pin routed here leads the net's list for the call.
void bloat_from(YGPIN *pin) {
  YNET *net = netarrayG[pin->net];
  YGPIN *before = nullptr;
  for (YGPIN *p = net->pins; p && p != pin; p = p->netnext) before = p;
  if (before) {
    before->netnext = pin->netnext;
    pin->netnext = net->pins;
    net->pins = pin;
  }
  bloat_net(pin->net, 1, 1);
  if (before) {
    net->pins = pin->netnext;
    pin->netnext = before->netnext;
    before->netnext = pin;
  }
}

// The net's contours as its bloat leaves them: the contours it would paint
// again are painted anew from the real planes before the next route reads
// them (and by the side's last rebuild), so only its state is kept.
void net_contours_left(int net) {
  routing_netG = 0;
  set_net_contour_state(net, 2);
}

// A patch that was not routed to leaves the routing plane and the real
// one (where the first pass entered it), and the virtual pin keeps no
// access tile on it.
void drop_patch(VIRTUALPIN *v, int kind, YRECT &patch, int net) {
  change_real(v->layer, patch, [&] {
    tile_delete_area(kind, v->layer, &patch, net, TD_PIN, 0);
    if (kind != PLANE_REAL) tile_delete_area(PLANE_REAL, v->layer, &patch, net, TD_PIN, 0);
  });
  Ymalloc_free(v->tile);
  v->tile = nullptr;
}

// The route of one pin from its tiles to the patch; 1 routed, 0 failed,
// -1 blocked (no source or no target).
int route_one(VPINSIDE *side, YGPIN *pin, VIRTUALPIN *v, const YRECT &patch, YRBTREE *sources, YRBTREE *targets) {
  RouterGpin *g = rpin(pin);
  int net = pin->net, l = v->layer, kind = routing_kind();
  v->x1 = patch.x1, v->y1 = patch.y1, v->x2 = patch.x2, v->y2 = patch.y2;
  reserve_vpin_columns(side, pin, 0);
  if (!full_repaint())
    for (int j = 1; j <= g->ntiles2; j++) {
      PinTile &t = g->tiles[j];
      if (t.data) tile_create(kind, t.data->layer, &t.rect, net, t.data->flags);
    }
  YRECT r = patch;
  YTILE *source = tile_create_get(kind, l, &r, net, TD_PIN);
  v->tile = nullptr;  // the patch is the access now
  if (source) {
    add_goal(sources, source);
    auto *access = YCALLOC(1, PinTile);
    *access = {patch, static_cast<TILEDATA *>(source->data)};
    v->tile = access;
  }
  for (int j = 1; j <= g->ntiles; j++) {
    PinTile &t = g->tiles[j];
    YRECT tr = t.rect;
    if (t.data) add_goal(targets, tile_get(kind, t.data->layer, &tr, t.data));
  }
  preroute_process_tiles(sources, targets, net);
  if (Yrbtree_size(sources) == 0 || Yrbtree_size(targets) == 0) {
    Ymessage_print2(YMSG_ERROR, "route_pins", "No targets found on net:%d\n", net);
    Ymessage_print(YMSG_ERROR, nullptr, "Probably pin is blocked.\n");
    // The patch goes, and the column comes back for the pins still to route.
    drop_patch(v, kind, r, net);
    reserve_vpin_columns(side, pin, 1);
    net_contours_left(net);
    return -1;
  }
  MAZECTX ctx{};
  ctx.flood_threshold = flood_thresholdG;
  ctx.sources = sources;
  ctx.targets = targets;
  ctx.illegal = illegal_init();
  ctx.net = net;
  int verify = verify_tilesG, ripped = 0;
  verify_tilesG = 0;
  int routed = route(&ctx, 0, 0, &ripped);
  verify_tilesG = verify;
  illegal_free(ctx.illegal);
  if (!routed && (exhaustive_search() || preroute_align_layerG)) {
    // A search tries other positions, the aligned positions are tried
    // again where they were placed: only a note, no error counted.
    Ymessage_print2(YMSG_IMMEDIATE, "route_pins", "Failed:Unable to connect pin:%s on net:%d\n", pin->mpin->name, net);
  } else if (!routed) {
    Ymessage_print2(YMSG_ERROR, "route_pins", "Unable to connect pin:%s on net:%d\n", pin->mpin->name, net);
    Ymessage_print(YMSG_ERROR, nullptr, "Try manual reorder.\n\n");
  }
  v->assigned = routed ? 1 : 0;
  g->ngroups = g->ntiles;
  if (ripped) repairS.whole = true;
  if (!full_repaint()) {
    if (routed) change_real(l, r, [&] { tile_create_back(0, PLANE_REAL, l, &r, net, TD_METAL, 0); });
    bloat_from(pin);
    realroute_clean(net);
  }
  note_route(net);
  reserve_vpin_columns(side, pin, 1);
  if (!routed) drop_patch(v, kind, r, net);
  net_contours_left(net);
  return routed;
}

}  // namespace

void add_cell_keepins(VPINSIDE *side) {
  if (!side->inst) return;
  double x1, y1, x2, y2;
  Ystructure_inst_boundary(side->inst, &x1, &y1, &x2, &y2);
  for (int i = 1; i <= T()->nrouting; i++) {
    double s = common_spacing(i, 0, 32), e = 10 * s;
    YRECT strips[4] = {{x1 - e, y1 - e, x1 + s, y2 + e},
                       {x2 - s, y1 - e, x2 + e, y2 + e},
                       {x1 - e, y1 - e, x2 + e, y1 + s},
                       {x1 - e, y2 - s, x2 + e, y2 + e}};
    for (YRECT &r : strips) tile_create(PLANE_REAL, i, &r, 0, TD_KEEPIN);
  }
  convert_to_contours(nullptr);
}

void reserve_vpin_columns(VPINSIDE *side, YGPIN *pin, int on) {
  auto column = [side, on](YGPIN *p, VIRTUALPIN *v, bool alone) {
    double w = T()->half_width[v->layer];
    YRECT r = {v->x - w, side->y1, v->x + w, side->y2};
    // A column fills free space only: metal laid before it was reserved
    // stays whole when the columns go.
    auto change = [&] {
      if (on)
        tile_create_back(1, PLANE_REAL, v->layer, &r, p->net, kColumn, 0);
      else
        tile_delete_area(PLANE_REAL, v->layer, &r, -1, kColumn, 0);
    };
    // One pin's column: the contours round it (and round the changes
    // before it) are painted again, not all of them.
    if (alone)
      change_real(v->layer, r, change);
    else
      change();
  };
  if (pin) {
    if (VIRTUALPIN *v = vpin_of(pin)) column(pin, v, true);
    repair_contours();
    return;
  }
  for (int i = 1; i <= side->npins; i++) {
    VIRTUALPIN *v = vpin_of(side->pins[i]);
    // The columns go at the end for the pins that failed as well.
    if (v && (v->assigned || (!on && v->x_fixed))) column(side->pins[i], v, false);
  }
  repairS = {};
  convert_to_contours(nullptr);
}

int route_pins(VPINSIDE *side) {
  YRBTREE *sources = goal_tree(), *targets = goal_tree();
  bool cell = (rmodeG & RMODE_MODEL_PREROUTE) && side->inst;
  if (cell) {
    Ymessage_print(YMSG_IMMEDIATE, nullptr, "\nPin port locations:\n");
    list_prerouted_positions(side);
  }
  bool force = cell && (umodeG & UMODE_FORCE_CENTRE);
  double y0f = 0;
  if (force) {
    double x1, y1, x2, y2;
    Ystructure_inst_boundary(side->inst, &x1, &y1, &x2, &y2);
    y0f = (y1 + y2) / 2;
  }
  SavedDirections directions;
  bool keepins = false;
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *pin = side->pins[i];
    VIRTUALPIN *v = vpin_of(pin);
    if (!v || !v->x_fixed || reached_without_route(pin, v, force, y0f)) continue;
    if (!keepins) add_cell_keepins(side), keepins = true;
    if (!max_keepins_addedS) add_max_keepins(), max_keepins_addedS = true;
    directions.relax(v->layer);
    v->needs_route = 1;
    YRECT patch = vpin_patch(side, v);
    if (!remove_rect_epsilon(&patch)) tile_create_get(PLANE_REAL, v->layer, &patch, pin->net, TD_PIN);
  }
  reserve_vpin_columns(side, nullptr, 1);
  if (side->npins > 1) qsort(&side->pins[1], static_cast<size_t>(side->npins), sizeof(YGPIN *), compare_assigned_positions);
  bool failed = false;
  for (int i = 1; i <= side->npins; i++) {
    YGPIN *pin = side->pins[i];
    VIRTUALPIN *v = vpin_of(pin);
    if (!v || !v->x_fixed || reached_without_route(pin, v, force, y0f)) continue;
    v->needs_route = 1;
    YRECT patch = vpin_patch(side, v);
    if (remove_rect_epsilon(&patch)) continue;
    if (route_one(side, pin, v, patch, sources, targets) == 0) failed = true;
    Yrbtree_empty(sources, free_goal_record);
    Yrbtree_empty(targets, free_goal_record);
    // A state of the search that fails is dropped whole.
    if (failed && exhaustive_search()) break;
  }
  Yrbtree_free(sources, free_goal_record);
  Yrbtree_free(targets, free_goal_record);
  reserve_vpin_columns(side, nullptr, 0);
  return failed ? 1 : 0;
}
