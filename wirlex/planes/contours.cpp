// Contour planes: every shape of a routing layer grown by half the width of
// the wire being routed plus the spacing the shape demands (less eps), so
// that the maze search may put a wire's centre line anywhere in their space.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "records.h"
#include "planes.h"
#include "structure.h"
#include "yhash.h"
#include "yquad.h"

YQUAD **pin_requiredG;

namespace {

const YRECT kEverywhere = {-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};

bool obstacle_like(int flags) { return (flags & 0xff & (TD_OBS | TD_KEEPIN)) != 0; }

bool valid_net(int net) { return net >= 1 && net <= numnetsG && netarrayG && netarrayG[net]; }

bool own_widths(int net) { return valid_net(net) && (netarrayG[net]->flags & 0x2); }

int net_or_zero(int net) { return net >= 1 && net <= numnetsG ? net : 0; }

// The layer's default half widths: the alternate ones while they are on.
void default_half_widths(int layer, double *hw, double *vw) {
  RouterTech *t = router_tech();
  bool alt = t->alt_width_on && t->alt_width_on[layer];
  *hw = alt ? t->alt_half_width[layer] : t->half_width[layer];
  *vw = alt ? t->alt_half_width_vert[layer] : t->half_width_vert[layer];
}

// The half widths of a net's wire on a layer: its own when `own` holds.
void half_widths(int layer, int net, bool own, double *hw, double *vw) {
  if (own) {
    *hw = special_net_width(net, layer) / 2;
    *vw = special_net_width_vert(net, layer) / 2;
  } else {
    default_half_widths(layer, hw, vw);
  }
}

void grow(YRECT *r, double left, double bottom, double right, double top) {
  r->x1 -= left, r->y1 -= bottom, r->x2 += right, r->y2 += top;
}

// Grows a wire-like shape by the half widths and its side spacings; the
// spacings come from the tile's widest uniform area when a tile is given.
void grow_wire(YRECT *r, int layer, int net, double hw, double vw, YTILE *tile) {
  double s[4];
  if (tile)
    spacing_table_tp(rtilesG[layer], tile, nullptr, layer, net, s, 1);
  else
    spacing_table_rect(r, layer, net, s, 1);
  grow(r, hw + s[0], vw + s[1], hw + s[2], vw + s[3]);
}

// The bloat rule; obstacle-like shapes grow by the margins (hw - eps, vw - eps)
// given, or by the layer defaults less eps without them.
void bloat_shape(YRECT *r, TILEDATA *d, const double *obstacle_margins, YTILE *tile) {
  int layer = d->layer;
  double hw, vw;
  if (obstacle_like(d->flags)) {
    if (obstacle_margins) {
      grow(r, obstacle_margins[0], obstacle_margins[1], obstacle_margins[0], obstacle_margins[1]);
    } else {
      default_half_widths(layer, &hw, &vw);
      double eps = router_tech()->eps;
      grow(r, hw - eps, vw - eps, hw - eps, vw - eps);
    }
    return;
  }
  int net = net_or_zero(d->net);
  half_widths(layer, net, own_widths(net) && net == routing_netG, &hw, &vw);
  grow_wire(r, layer, net, hw, vw, tile);
}

}  // namespace

double contour_margin(int layer) {
  RouterTech *t = router_tech();
  return (2 * t->spacing2[layer] + t->width2[layer]) * 0.5;
}

namespace {

YRECT grown_by(const YRECT &r, double m) { return {r.x1 - m, r.y1 - m, r.x2 + m, r.y2 + m}; }

// Cuts r to the window; false when nothing of it is left.
bool cut_to(YRECT *r, const YRECT &w) {
  *r = {std::max(r->x1, w.x1), std::max(r->y1, w.y1), std::min(r->x2, w.x2), std::min(r->y2, w.y2)};
  return r->x1 < r->x2 && r->y1 < r->y2;
}

// The real tiles of a layer overlapping an area, as rectangles with data, so
// that the contour plane may change while they are bloated.
std::vector<SavedTile> real_tiles(int layer, const YRECT &area) {
  std::vector<SavedTile> out;
  YTILEPLANE *p = rtilesG[layer];
  YRECT a = area;
  for (YTILE *t = Ytile_enumerate(p, &a, nullptr); t; t = Ytile_enumerate(p, &a, t)) {
    if (!t->data) continue;
    SavedTile s;
    Ytile_rect_orient(p, t, &s.rect);
    s.data = static_cast<TILEDATA *>(t->data);
    out.push_back(s);
  }
  return out;
}

void interlayer_rules(int layer, const YRECT &area) {
  SpacingRule **rules = router_tech()->interlayer_rules;  // none without interlayer rules
  for (SpacingRule *r = rules ? rules[layer] : nullptr; r; r = r->next) {
    YRECT a = area;
    interlayer_bloat(r, r->other, layer, &a);
  }
}

struct FatContext {
  int layer, net, behind, kind;
  const YRECT *clip = nullptr;  // the bloats are cut to it, when given
};

// A wide area's bloat and the flags it is painted with.
YRECT fat_area_grown(const FatEntry *e, const FatContext *c, int *flags) {
  TILEDATA *d = e->data;
  int layer = d->layer, net = net_or_zero(d->net);
  *flags = d->flags;
  if (c->kind != 2 && (*flags & TD_PIN)) *flags = TD_METAL;
  double hw, vw;
  if (c->net && own_widths(c->net))
    half_widths(layer, c->net, true, &hw, &vw);
  else
    half_widths(layer, net, own_widths(net) && net == routing_netG, &hw, &vw);
  YRECT r = e->rect;
  grow_wire(&r, layer, net, hw, vw, nullptr);
  return r;
}

void fat_bloat(void *entry_data, void *context) {
  auto *e = static_cast<FatEntry *>(entry_data);
  auto *c = static_cast<FatContext *>(context);
  if (fat_insulatorsG && Yhash_find(fat_insulatorsG, e)) return;
  TILEDATA *d = e->data;
  int flags;
  YRECT r = fat_area_grown(e, c, &flags);
  if (c->clip && !cut_to(&r, *c->clip)) return;
  if (c->behind)
    tile_create_back(1, PLANE_CONTOUR, d->layer, &r, d->net, flags | TD_FAT_WIRE, 0);
  else
    tile_create(PLANE_CONTOUR, d->layer, &r, d->net, flags);
}

}  // namespace

void fat_area_bloat(FatEntry *entry, int net, int behind, int kind) {
  FatContext c = {entry->data->layer, net, behind, kind};
  fat_bloat(entry, &c);
}

namespace {

// Bloats the wire areas and then the pin areas of a layer inside an area
// (with `clip`, cut to it).  Each part is painted in an order of the areas
// alone, not of how the store was filled, so that a rebuild of the places
// that changed paints what a whole rebuild would where bloats overlap.
void fat_areas(int layer, int net, const YRECT &area, const YRECT *clip = nullptr) {
  if (!fatG) return;
  auto paint = [&](YQUADRECT **trees, int kind) {
    if (!trees || !trees[layer]) return;
    std::vector<FatEntry *> found;
    for (void *v = Yquadrect_enumerate(trees[layer], &area, 1); v; v = Yquadrect_enumerate(trees[layer], &area, 0))
      found.push_back(static_cast<FatEntry *>(v));
    std::sort(found.begin(), found.end(), [](const FatEntry *a, const FatEntry *b) {
      const YRECT &p = a->rect, &q = b->rect;
      return std::tie(a->data->net, a->data->flags, p.x1, p.y1, p.x2, p.y2) <
             std::tie(b->data->net, b->data->flags, q.x1, q.y1, q.x2, q.y2);
    });
    FatContext c = {layer, net, 0, kind, clip};
    for (FatEntry *e : found) fat_bloat(e, &c);
  };
  paint(fatG->wires, 8);
  paint(fatG->pins, 2);
}

void required_pins(int layer, const YRECT &area) {
  if (!pin_requiredG || !pin_requiredG[layer]) return;
  auto fill = [](YQUADITEM *item, YRECT *, void *) {
    auto *d = static_cast<TILEDATA *>(item->data);
    YRECT r = item->box;
    tile_create_back(1, PLANE_CONTOUR, d->layer, &r, d->net, d->flags, 0);
  };
  Yquad_enumerate_callback(pin_requiredG[layer], &area, fill, nullptr);
}

// Contour tiles under the global detail router's conflict areas are marked
// (within `clip`, when given: a mark depends only on the contour and the
// conflict area at its place).
void mark_conflicts(int layer, const YRECT &area, const YRECT *clip = nullptr) {
  if (!gtilesG || !gtilesG[layer]) return;
  YTILEPLANE *g = gtilesG[layer], *c = ctilesG[layer];
  std::vector<SavedTile> marks;
  YRECT a = area;
  for (YTILE *gt = Ytile_enumerate(g, &a, nullptr); gt; gt = Ytile_enumerate(g, &a, gt)) {
    if (!gt->data) continue;
    YRECT gr;
    Ytile_rect_orient(g, gt, &gr);
    if (clip && !cut_to(&gr, *clip)) continue;
    for (YTILE *k = Ytile_enumerate(c, &gr, nullptr); k; k = Ytile_enumerate(c, &gr, k)) {
      auto *d = static_cast<TILEDATA *>(k->data);
      if (!d || d->flags == TD_KEEPIN || (d->flags & (TD_VIA | TD_OBS))) continue;
      YRECT kr;
      Ytile_rect_orient(c, k, &kr);
      YRECT x = {std::max(kr.x1, gr.x1), std::max(kr.y1, gr.y1), std::min(kr.x2, gr.x2), std::min(kr.y2, gr.y2)};
      if (x.x2 > x.x1 && x.y2 > x.y1) marks.push_back({x, d});
    }
  }
  for (SavedTile &m : marks)
    tile_create(PLANE_CONTOUR, layer, &m.rect, m.data->net, (m.data->flags & TD_PIN) ? 0x101 : 0x11);
}

// Clearing a whole plane: a new one in its place is far cheaper than
// painting space over every tile, and its tiles are laid out in memory in the
// order they are made, where reused ones end up scattered.
void renew_plane(YTILEPLANE *&plane) {
  YTILEPLANE *fresh = _Ytile_init(plane->compare, plane->flag, 1024, plane->transposed);
  fresh->layer = plane->layer;
  Ytile_free(plane);
  plane = fresh;
}

}  // namespace

int net_contour_state(int net) { return valid_net(net) ? rnet(net)->contour_state : 0; }

void set_net_contour_state(int net, int state) {
  if (valid_net(net)) rnet(net)->contour_state = static_cast<unsigned short>(state);
}

void _tile_bloat(YTILE *tile, TILEDATA *data, YRECT *rect) {
  if (data) bloat_shape(rect, data, nullptr, tile);
}

void tile_bloat(YTILE *tile, YRECT *rect) {
  auto *d = static_cast<TILEDATA *>(tile->data);
  if (!d) return;
  Ytile_rect_orient(rtilesG[d->layer], tile, rect);
  _tile_bloat(tile, d, rect);
}

namespace {

// The interlayer bloats of the source layer's tiles in `area`; with `clip`,
// of those reaching into it, cut to it.
void interlayer_paint(SpacingRule *rule, int source, int target, const YRECT &area, const YRECT *clip) {
  RouterTech *t = router_tech();
  if (target > t->nrouting || (rule->flags & SRULE_PINS_ONLY) || source < 1 || source > t->nlayers) return;
  double hw, vw;
  default_half_widths(target, &hw, &vw);
  double mx = rule->values[0] + hw - t->eps, my = rule->values[1] + vw - t->eps;
  YRECT walk = clip ? YRECT{clip->x1 - mx, clip->y1 - my, clip->x2 + mx, clip->y2 + my} : area;
  for (SavedTile &s : real_tiles(source, walk)) {
    grow(&s.rect, mx, my, mx, my);
    if (clip && !cut_to(&s.rect, *clip)) continue;
    tile_create(PLANE_CONTOUR, target, &s.rect, 0, TD_OBS);
  }
}

}  // namespace

void interlayer_bloat(SpacingRule *rule, int source, int target, YRECT *area) {
  interlayer_paint(rule, source, target, *area, nullptr);
}

namespace {

// The shapes of a layer in the order a rebuild paints their contours, the
// one painted last naming the contour where two overlap.  While the global
// detail router runs, the wires go first and the rest (pins, obstacles)
// after them; within each pass the shapes no reroute moves come last, so
// that no other net's contour hides them, and the rest by net and flags:
// an order that does not depend on how the planes are cut into tiles, so
// that a rebuild of the places that changed paints what a whole rebuild
// would.  Otherwise the plane's walk order.
struct PaintedShape {
  YTILE *tile;
  TILEDATA *data;
  YRECT bloat;
};

int paint_pass(const TILEDATA *d, bool two_passes) { return two_passes && d->flags > 0x3f ? 1 : 0; }

void paint_order(std::vector<PaintedShape> &shapes, bool two_passes) {
  if (!two_passes) return;
  std::stable_sort(shapes.begin(), shapes.end(), [](const PaintedShape &a, const PaintedShape &b) {
    int pa = paint_pass(a.data, true), pb = paint_pass(b.data, true);
    if (pa != pb) return pa < pb;
    bool fa = shape_immovable(a.data), fb = shape_immovable(b.data);
    if (fa != fb) return fb;
    if (a.data->net != b.data->net) return a.data->net < b.data->net;
    return a.data->flags < b.data->flags;
  });
}

double bloat_reach(const YRECT &r, const YRECT &b) {
  return std::max({r.x1 - b.x1, r.y1 - b.y1, b.x2 - r.x2, b.y2 - r.y2, 0.0});
}

// What the contours were last rebuilt from, so that the next rebuild may
// repaint only where the planes changed since: the planes whose paints are
// logged, and per layer how far any shape's contour reached.
struct ContourWatch {
  bool valid = false;
  int routing_net = 0;
  std::vector<YTILEPLANE *> real, contour, conflict;
  std::vector<double> reach;
  // Per layer: insulators lie where wide areas may be.  While they join
  // the wide areas of every net but the one being routed, the areas of two
  // nets change when the net being routed does.
  std::vector<bool> insulated;
};
ContourWatch watchG;

// Per layer, how far any shape's contour reached past it at the last whole
// rebuild; empty before one.
std::vector<double> shape_reachG;

bool own_width_net(int net) { return net && own_widths(net); }

// The technology lets a shape's contour depend on its tile's extent: a
// spacing table whose entries differ.
bool spacing_by_extent(int layer) {
  LayerSpacing *s = router_tech()->spacing_rec[layer];
  if (!s || !s->table) return false;
  for (int r = 1; r <= std::max(s->rows, 1); r++)
    for (int c = 1; c <= std::max(s->columns, 1); c++)
      if (s->table[r][c] != s->table[1][1]) return true;
  return false;
}

// A layer's spacing may exceed its ordinary spacing somewhere.
bool wide_possible(int layer) {
  RouterTech *t = router_tech();
  return spacing_by_extent(layer) || (t->wide_rules && t->wide_rules[layer]);
}

// Whether the contours may be brought up to date from the logged changes:
// the watch is on the planes in use, and nothing the logs do not show
// (required pins, interlayer rules, stale pin wide areas, wide areas
// skipped or joined by the net being routed, the width of that net)
// decides the contours.
bool watch_holds() {
  RouterTech *t = router_tech();
  if (!watchG.valid || !(rmodeG & RMODE_GLOBAL_DETAIL) || (vmodeG & VMODE_PIN_FAT_STALE) || pin_requiredG ||
      t->interlayer_rules || (fat_insulatorsG && Yhash_get_size(fat_insulatorsG) > 0))
    return false;
  if (watchG.routing_net != routing_netG) {
    if (own_width_net(watchG.routing_net) || own_width_net(routing_netG)) return false;
    if ((emodeG & EMODE_FAT_INSULATORS) &&
        std::find(watchG.insulated.begin(), watchG.insulated.end(), true) != watchG.insulated.end())
      return false;
  }
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *g = gtilesG ? gtilesG[l] : nullptr;
    if (watchG.real[l] != rtilesG[l] || watchG.contour[l] != ctilesG[l] || watchG.conflict[l] != g ||
        !Ytile_tracking_changes(rtilesG[l]) || !Ytile_tracking_changes(ctilesG[l]) || (g && !Ytile_tracking_changes(g)))
      return false;
  }
  return true;
}

// A new log on every plane the contours come from, after a rebuild.
void watch_start(const std::vector<double> &reach) {
  RouterTech *t = router_tech();
  watchG.valid = (rmodeG & RMODE_GLOBAL_DETAIL) != 0;
  watchG.routing_net = routing_netG;
  watchG.real.assign(static_cast<size_t>(t->nrouting) + 1, nullptr);
  watchG.contour = watchG.real;
  watchG.conflict = watchG.real;
  watchG.reach = reach;
  for (int l = 1; l <= t->nrouting; l++) {
    YTILEPLANE *g = gtilesG ? gtilesG[l] : nullptr;
    watchG.real[l] = rtilesG[l], watchG.contour[l] = ctilesG[l], watchG.conflict[l] = g;
    for (YTILEPLANE *p : {rtilesG[l], ctilesG[l], g}) Ytile_track_changes(p, watchG.valid);
  }
}

}  // namespace

void convert_to_contours(YRECT *area) {
  if (routerG != 1) return;
  RouterTech *t = router_tech();
  if (vmodeG & VMODE_PIN_FAT_STALE) fat_pin_lua();
  YRECT given = area ? *area : kEverywhere;
  if (!area) {
    umodeG |= UMODE_CONTOURS_BUILT;
    for (int n = 1; n <= numnetsG; n++) set_net_contour_state(n, 2);
    free_fat_data(0, 1);
  }
  bool two_passes = (rmodeG & RMODE_GLOBAL_DETAIL) != 0;
  std::vector<double> reach(static_cast<size_t>(t->nrouting) + 1, 0.0);
  std::vector<bool> insulated(reach.size(), false);
  for (int l = 1; l <= t->nrouting; l++) {
    YRECT a = grown_by(given, contour_margin(l));
    if (!area && !ctilesG[l]->history_on)
      renew_plane(ctilesG[l]);
    else
      Ytile_delete_area(ctilesG[l], &a);
    interlayer_rules(l, a);
    YTILEPLANE *p = rtilesG[l];
    std::vector<PaintedShape> shapes[2];
    for (YTILE *tile = Ytile_enumerate(p, &a, nullptr); tile; tile = Ytile_enumerate(p, &a, tile))
      if (auto *d = static_cast<TILEDATA *>(tile->data)) shapes[paint_pass(d, two_passes)].push_back({tile, d, {}});
    // The real plane does not change here, so its tiles stay valid.
    for (std::vector<PaintedShape> &pass : shapes) {
      paint_order(pass, two_passes);
      for (PaintedShape &s : pass) {
        YRECT r;
        Ytile_rect_orient(p, s.tile, &r);
        s.bloat = r;
        bloat_shape(&s.bloat, s.data, nullptr, nullptr);
        reach[static_cast<size_t>(l)] = std::max(reach[static_cast<size_t>(l)], bloat_reach(r, s.bloat));
        if ((s.data->flags & TD_INSULATOR) == TD_INSULATOR && wide_possible(l)) insulated[static_cast<size_t>(l)] = true;
        if (!obstacle_like(s.data->flags) && !(s.data->flags & TD_RIPUP)) fat_tile_process(s.tile, nullptr, 0);
        tile_create(PLANE_CONTOUR, l, &s.bloat, s.data->net, s.data->flags);
      }
    }
  }
  if (fatG)
    for (int l = 1; l <= t->nrouting; l++) fat_areas(l, 0, given);
  if (rmodeG & RMODE_GLOBAL_DETAIL)
    for (int l = 1; l <= t->nrouting; l++) mark_conflicts(l, grown_by(given, contour_margin(l)));
  if (pin_requiredG)
    for (int l = 1; l <= t->nrouting; l++) required_pins(l, grown_by(given, contour_margin(l)));
  if (!area) {
    watch_start(reach);
    watchG.insulated = insulated;
    shape_reachG = reach;
  }
}

namespace {

// The areas of a layer where the contours may differ from what a whole
// rebuild would paint now: where its real plane changed, as far as a
// contour reaches, where its contour plane or its conflict areas were
// painted, and where the bloat of a wide area that went or came lies;
// merged, in a scratch plane that the caller empties.  Where the spacing
// depends on a tile's extent, a paint that split or joined the tiles beside
// it changed their contours along their whole length, so the change
// reaches over the tiles it touches.  False where only the whole rebuild
// finds the wide areas again.
bool changed_areas(int layer, YTILEPLANE *scratch, double reach, std::vector<YRECT> &areas) {
  YRECT *rects;
  void *mark = reinterpret_cast<void *>(static_cast<intptr_t>(1));
  const bool by_extent = spacing_by_extent(layer);
  const double eps = router_tech()->eps;
  YTILEPLANE *p = rtilesG[layer];
  const long n = Ytile_changes(p, &rects);
  std::vector<YRECT> changes(rects, rects + n);
  for (YRECT r : changes) {
    if (by_extent) {
      YRECT near = grown_by(r, eps);
      for (YTILE *t = Ytile_enumerate(p, &near, nullptr); t; t = Ytile_enumerate(p, &near, t)) {
        if (!t->data) continue;
        YRECT tr;
        Ytile_rect_orient(p, t, &tr);
        r = {std::min(r.x1, tr.x1), std::min(r.y1, tr.y1), std::max(r.x2, tr.x2), std::max(r.y2, tr.y2)};
      }
    }
    r = grown_by(r, reach);
    Ytile_add(scratch, &r, mark);
  }
  if (!changes.empty()) {
    std::vector<FatEntry> gone, came;
    if (!fat_wires_update(layer, changes, gone, came)) return false;
    FatContext wires = {layer, 0, 0, 8};
    for (const std::vector<FatEntry> *list : {&gone, &came})
      for (const FatEntry &e : *list) {
        int flags;
        YRECT r = fat_area_grown(&e, &wires, &flags);
        Ytile_add(scratch, &r, mark);
      }
  }
  YTILEPLANE *others[] = {ctilesG[layer], gtilesG ? gtilesG[layer] : nullptr};
  for (YTILEPLANE *o : others)
    for (long i = 0, m = o ? Ytile_changes(o, &rects) : 0; i < m; i++) Ytile_add(scratch, &rects[i], mark);
  YRECT all = kEverywhere, r;
  for (YTILE *t = Ytile_enumerate(scratch, &all, nullptr); t; t = Ytile_enumerate(scratch, &all, t))
    if (t->data) areas.push_back((Ytile_rect(t, &r), r));
  return true;
}

// How far a stored wide area's contour may reach past it on a layer: the
// widest half width and the largest spacing the layer has.
double fat_reach(int layer) {
  RouterTech *t = router_tech();
  double hw, vw, most = std::max(common_spacing(layer, 0, 0), common_spacing(layer, 0, 0x10));
  default_half_widths(layer, &hw, &vw);
  LayerSpacing *s = t->spacing_rec[layer];
  if (s && s->table)
    for (int r = 1; r <= std::max(s->rows, 1); r++)
      for (int c = 1; c <= std::max(s->columns, 1); c++) most = std::max(most, s->table[r][c]);
  return std::max({hw, vw, t->width[layer] / 2, t->width_vert[layer] / 2}) + most;
}

// The shapes of a layer whose contours meet the areas, in paint order;
// false when one of them reaches farther than any contour did at the last
// whole rebuild.
bool shapes_in(int layer, const std::vector<YRECT> &areas, YTILEPLANE *scratch, double reach, bool two_passes,
               std::vector<PaintedShape> &out) {
  YTILEPLANE *p = rtilesG[layer];
  std::vector<YTILE *> seen;
  for (const YRECT &area : areas) {
    YRECT w = grown_by(area, reach);
    for (YTILE *tile = Ytile_enumerate(p, &w, nullptr); tile; tile = Ytile_enumerate(p, &w, tile))
      if (tile->data) seen.push_back(tile);
  }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  for (YTILE *tile : seen) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    PaintedShape s{tile, d, {}};
    YRECT r;
    Ytile_rect_orient(p, tile, &r);
    s.bloat = r;
    bloat_shape(&s.bloat, d, nullptr, nullptr);
    if (bloat_reach(r, s.bloat) > reach) return false;
    bool meets = false;
    YRECT b = s.bloat;
    for (YTILE *a = Ytile_enumerate(scratch, &b, nullptr); a && !meets; a = Ytile_enumerate(scratch, &b, a))
      meets = a->data != nullptr;
    if (!meets) continue;
    out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [two_passes](const PaintedShape &a, const PaintedShape &b) {
    return paint_pass(a.data, two_passes) < paint_pass(b.data, two_passes);
  });
  paint_order(out, two_passes);
  return true;
}

// Whether a shape painted since the last whole rebuild reaches farther
// than any contour did then: the refresh would meet it among the shapes it
// repaints and give way to the whole rebuild, which is then made at once.
bool outgrown_watch() {
  for (int l = 1; l <= router_tech()->nrouting; l++) {
    YTILEPLANE *p = rtilesG[l];
    YRECT *rects;
    const long n = Ytile_changes(p, &rects);
    const std::vector<YRECT> changes(rects, rects + n);
    for (YRECT c : changes)
      for (YTILE *t = Ytile_enumerate(p, &c, nullptr); t; t = Ytile_enumerate(p, &c, t)) {
        auto *d = static_cast<TILEDATA *>(t->data);
        if (!d) continue;
        YRECT r;
        Ytile_rect_orient(p, t, &r);
        YRECT b = r;
        bloat_shape(&b, d, nullptr, nullptr);
        if (bloat_reach(r, b) > watchG.reach[static_cast<size_t>(l)]) return true;
      }
  }
  return false;
}

}  // namespace

void refresh_contours() {
  if (routerG != 1) return;
  if (!watch_holds() || outgrown_watch()) return convert_to_contours(nullptr);
  RouterTech *t = router_tech();
  const size_t layers = static_cast<size_t>(t->nrouting) + 1;
  std::vector<std::vector<YRECT>> areas(layers);
  std::vector<std::vector<PaintedShape>> shapes(layers);
  std::vector<YTILEPLANE *> scratch(layers, nullptr);
  struct Scratch {
    std::vector<YTILEPLANE *> &planes;
    ~Scratch() {
      for (YTILEPLANE *p : planes)
        if (p) Ytile_free(p);
    }
  } freed{scratch};
  // Everything is read before anything is painted, so that a shape found
  // on the way that only the whole rebuild paints leaves the contours to it
  // untouched (it finds every wide area again).
  for (size_t l = 1; l < layers; l++) {
    scratch[l] = _Ytile_init(nullptr, 0, 20, 0);
    if (!changed_areas(static_cast<int>(l), scratch[l], watchG.reach[l], areas[l]) ||
        (!areas[l].empty() && !shapes_in(static_cast<int>(l), areas[l], scratch[l], watchG.reach[l], true, shapes[l])))
      return convert_to_contours(nullptr);
  }
  for (size_t l = 1; l < layers; l++) {
    const int layer = static_cast<int>(l);
    for (YRECT a : areas[l]) Ytile_delete_area(ctilesG[layer], &a);
    for (const PaintedShape &s : shapes[l]) {
      YRECT b = s.bloat;
      std::vector<YRECT> parts;
      for (YTILE *a = Ytile_enumerate(scratch[l], &b, nullptr); a; a = Ytile_enumerate(scratch[l], &b, a)) {
        if (!a->data) continue;
        YRECT r;
        Ytile_rect(a, &r);
        if (cut_to(&r, s.bloat)) parts.push_back(r);
      }
      for (YRECT &r : parts) tile_create(PLANE_CONTOUR, layer, &r, s.data->net, s.data->flags);
    }
    if (fatG)
      for (const YRECT &a : areas[l]) fat_areas(layer, 0, grown_by(a, fat_reach(layer)), &a);
    for (const YRECT &a : areas[l]) mark_conflicts(layer, a, &a);
  }
  umodeG |= UMODE_CONTOURS_BUILT;
  for (int n = 1; n <= numnetsG; n++) set_net_contour_state(n, 2);
  watch_start(watchG.reach);
}

namespace {

// Whether the stored wide areas of a layer meet the window.
bool fat_entries_in(int layer, const YRECT &window) {
  if (!fatG) return false;
  bool found = false;
  auto seen = [](void *, void *client) { *static_cast<bool *>(client) = true; };
  for (YQUADRECT **store : {fatG->pins, fatG->wires})
    if (store && store[layer]) _Yquadrect_walk(store[layer], &window, 0, seen, &found);
  return found;
}

}  // namespace

int convert_contours_in(const YRECT &area) {
  if (routerG != 1) return 1;
  RouterTech *t = router_tech();
  if ((vmodeG & VMODE_PIN_FAT_STALE) || (rmodeG & RMODE_GLOBAL_DETAIL) || pin_requiredG) return 0;
  // The tiles whose bloats reach the area, in the whole plane's walk order:
  // the walk of a window whose bottom is the plane's meets the tiles it
  // holds in the order the walk of the whole plane meets them.
  std::vector<std::vector<SavedTile>> painted(static_cast<size_t>(t->nrouting) + 1);
  for (int l = 1; l <= t->nrouting; l++) {
    if (ctilesG[l]->history_on) return 0;
    double reach = 2 * contour_margin(l);
    YRECT near = grown_by(area, reach), walk = {near.x1, -YTILE_MAX, near.x2, near.y2};
    if (fat_entries_in(l, near)) return 0;
    YTILEPLANE *p = rtilesG[l];
    for (YTILE *tile = Ytile_enumerate(p, &walk, nullptr); tile; tile = Ytile_enumerate(p, &walk, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d) continue;
      SavedTile s = {{}, d};
      Ytile_rect_orient(p, tile, &s.rect);
      if (s.rect.y2 < near.y1) continue;
      // A wide area is stored as the whole rebuild finds it: that one
      // repaints the stored areas.
      if (!obstacle_like(d->flags) && !(d->flags & TD_RIPUP))
        if (YHASH *wide = fat_tile_process(tile, nullptr, 1)) {
          Yhash_free(wide);
          return 0;
        }
      bloat_shape(&s.rect, d, nullptr, nullptr);
      if (cut_to(&s.rect, area)) painted[static_cast<size_t>(l)].push_back(s);
    }
  }
  for (int l = 1; l <= t->nrouting; l++) {
    YRECT a = area;
    Ytile_delete_area(ctilesG[l], &a);
    SpacingRule **rules = t->interlayer_rules;
    for (SpacingRule *r = rules ? rules[l] : nullptr; r; r = r->next) interlayer_paint(r, r->other, l, area, &area);
    for (SavedTile &s : painted[static_cast<size_t>(l)]) tile_create(PLANE_CONTOUR, l, &s.rect, s.data->net, s.data->flags);
  }
  return 1;
}

void restore_fixed_contours(const std::vector<LayerArea> &areas, int net) {
  RouterTech *t = router_tech();
  if (routerG != 1) return;
  // Each shape is bloated once and painted once, at the place of the last
  // area its contour reaches: the contour plane ends as if every area's
  // shapes had been painted in turn, since a later paint covers an earlier
  // one and only the real planes are read meanwhile.
  struct Paint {
    int layer;
    YRECT bloat;
    TILEDATA *data;
    size_t last;  // 0 while no area the contour overlaps was met
  };
  std::vector<Paint> paints;
  std::unordered_map<const YTILE *, size_t> paint_of;
  size_t order = 0;
  // Only the shapes whose contours reach the area are repainted: as far as
  // any reached at the last whole rebuild (these shapes stay as they were
  // then), unless the net being routed has widths of its own.
  const bool own = own_width_net(routing_netG);
  // An area met again later finds the same shapes there: only its last
  // time counts.  Equal areas lie together once sorted, the last of them
  // at the end of its run.
  std::vector<size_t> sorted(areas.size());
  for (size_t i = 0; i < sorted.size(); i++) sorted[i] = i;
  auto key = [&](size_t i) {
    const LayerArea &a = areas[i];
    return std::tie(a.layer, a.area.x1, a.area.y1, a.area.x2, a.area.y2);
  };
  std::sort(sorted.begin(), sorted.end(), [&](size_t i, size_t j) { return key(i) < key(j) || (key(i) == key(j) && i < j); });
  std::vector<char> last(areas.size(), 0);
  for (size_t k = 0; k < sorted.size(); k++)
    if (k + 1 == sorted.size() || key(sorted[k]) != key(sorted[k + 1])) last[sorted[k]] = 1;
  for (size_t i = 0; i < areas.size(); i++) {
    const LayerArea &a = areas[i];
    if (a.layer < 1 || a.layer > t->nrouting || !last[i]) continue;
    const size_t l = static_cast<size_t>(a.layer);
    const double reach = l < shape_reachG.size() && !own ? shape_reachG[l] + t->eps : contour_margin(a.layer);
    YTILEPLANE *p = rtilesG[a.layer];
    YRECT near = grown_by(a.area, reach);
    for (YTILE *tile = Ytile_enumerate(p, &near, nullptr); tile; tile = Ytile_enumerate(p, &near, tile)) {
      auto *d = static_cast<TILEDATA *>(tile->data);
      if (!d || !shape_immovable(d) || (d->net == net && d->net != 0)) continue;
      auto [at, fresh] = paint_of.try_emplace(tile, paints.size());
      if (fresh) {
        Paint s = {a.layer, {}, d, 0};
        Ytile_rect_orient(p, tile, &s.bloat);
        bloat_shape(&s.bloat, d, nullptr, nullptr);
        paints.push_back(s);
      }
      Paint &s = paints[at->second];
      const YRECT &r = s.bloat;
      if (r.x1 < a.area.x2 && a.area.x1 < r.x2 && r.y1 < a.area.y2 && a.area.y1 < r.y2) s.last = ++order;
    }
  }
  std::erase_if(paints, [](const Paint &s) { return s.last == 0; });
  std::sort(paints.begin(), paints.end(), [](const Paint &a, const Paint &b) { return a.last < b.last; });
  for (Paint &s : paints) tile_create(PLANE_CONTOUR, s.layer, &s.bloat, s.data->net, s.data->flags);
}

void restore_fixed_contours(int layer, const YRECT &area, int net) { restore_fixed_contours({{layer, area}}, net); }

void convert_single_contour(YRECT *rect, int layer, int net) {
  RouterTech *t = router_tech();
  if (routerG != 1 || layer < 1 || layer > t->nrouting) return;
  double m = contour_margin(layer);
  YRECT a1 = grown_by(*rect, m), a2 = grown_by(*rect, 2 * m);
  double hw, vw;
  half_widths(layer, net, net && own_widths(net), &hw, &vw);
  const double margins[2] = {hw - t->eps, vw - t->eps};
  tile_create(PLANE_CONTOUR, layer, &a1, 0, 0);
  interlayer_rules(layer, a2);
  std::vector<SavedTile> tiles = real_tiles(layer, a2);
  for (int pass = 0; pass < 2; pass++)
    for (SavedTile &s : tiles) {
      bool first = s.data->flags <= 0x3f || (s.data->flags & TD_PIN);
      bool second = s.data->flags > 0x3f;
      if (pass == 0 ? !first : !second) continue;
      YRECT r = s.rect;
      bloat_shape(&r, s.data, margins, nullptr);
      // Beyond the area cleared the contours stand: a bloat painted on past
      // it would cover a pin's lying beyond the tiles repainted here.
      if (cut_to(&r, a1)) tile_create(PLANE_CONTOUR, layer, &r, s.data->net, s.data->flags);
    }
  fat_areas(layer, net, a2);
  required_pins(layer, a2);
}

void convert_contours_of(const std::vector<LayerArea> &areas, int net) {
  // Areas side by side repaint many of the same contours: only the last
  // paint of each changes the planes.  The conversions read the real planes
  // alone.
  const int opened = tile_batch_open(1);
  for (LayerArea a : areas) convert_single_contour(&a.area, a.layer, net);
  if (opened) tile_batch_close();
}

std::vector<YTILE *> tiles_of_net(int layer, int net) {
  YTILEPLANE *p = rtilesG[layer];
  // The box of the net's tiles, found by a pass over the tiles as they lie
  // in memory: far cheaper than the walk, which follows neighbours.
  struct Box {
    YTILEPLANE *plane;
    int net;
    YRECT box;
    bool any;
  } found = {p, net, {}, false};
  Ytile_each_in_memory(
      p, &kEverywhere, 1,
      [](YTILE *tile, void *user) {
        auto *b = static_cast<Box *>(user);
        if (static_cast<TILEDATA *>(tile->data)->net != b->net) return;
        YRECT r;
        Ytile_rect_orient(b->plane, tile, &r);
        b->box = b->any ? YRECT{std::min(b->box.x1, r.x1), std::min(b->box.y1, r.y1), std::max(b->box.x2, r.x2),
                                std::max(b->box.y2, r.y2)}
                        : r;
        b->any = true;
      },
      &found);
  std::vector<YTILE *> out;
  if (!found.any) return out;
  // A window reaching the plane's bottom meets its tiles in the order of
  // the whole plane's walk (the real planes are never transposed).
  YRECT walk = {found.box.x1, -YTILE_MAX, found.box.x2, found.box.y2};
  for (YTILE *tile = Ytile_enumerate(p, &walk, nullptr); tile; tile = Ytile_enumerate(p, &walk, tile))
    if (tile->data && static_cast<TILEDATA *>(tile->data)->net == net) out.push_back(tile);
  return out;
}

void bloat_net_bf(int net) {
  RouterTech *t = router_tech();
  routing_netG = 0;
  set_net_contour_state(net, 2);
  std::vector<LayerArea> painted;
  for (int l = 1; l <= t->nrouting; l++) {
    interlayer_rules(l, kEverywhere);
    std::vector<SavedTile> grown;
    for (YTILE *tile : tiles_of_net(l, net)) {
      SavedTile s = {{}, static_cast<TILEDATA *>(tile->data)};
      tile_bloat(tile, &s.rect);
      grown.push_back(s);
    }
    for (SavedTile &s : grown) {
      tile_create(PLANE_CONTOUR, l, &s.rect, net, s.data->flags);
      painted.push_back({l, s.rect});
    }
  }
  // The net's contours cover those of the pins and obstacles beside it;
  // theirs come back on top, as after a commit, or the net's next search
  // takes another pin's spacing for its own free space.
  restore_fixed_contours(painted, net);
}

void clean_real_route() {
  if (umodeG & UMODE_FULL_REPAINT) return;
  for (int l = 1; l <= router_tech()->nlayers; l++) Ytile_empty(ntilesG[l]);
}
