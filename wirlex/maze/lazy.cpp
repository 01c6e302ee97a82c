// Lazy planes and lazy vias.  A net with its own widths or spacings routes
// on private contour planes drawn from the real planes with its own sizes,
// put in place of the shared contours while it is routed.  Via legality is
// worked out only where the search asks: each via record keeps an examined
// plane (data 1 where its placement has been looked at) and a verdict plane
// (per area: 0 free, 1 blocked, 2 blocked by another net's non-pin routing,
// 3 the spacing zone round a target, 4 the via fits inside a target), from
// which a via position is chosen and checked against the via rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "maze.h"
#include "satime.h"
#include "ydeck.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

RouterTech *T() { return router_tech(); }

constexpr int kFree = 0, kBlocked = 1, kOtherRouting = 2, kTargetSpacing = 3, kTargetInside = 4;

YTILEPLANE *examined_plane(RouterVia *v) { return v->planes[0]; }
YTILEPLANE *verdict_plane(RouterVia *v) { return v->planes[1]; }
YTILEPLANE *scratch_plane(RouterVia *v) { return v->planes[2]; }

void *verdict_word(int value) { return reinterpret_cast<void *>(static_cast<intptr_t>(value)); }
int verdict_of(const YTILE *tile) { return static_cast<int>(reinterpret_cast<intptr_t>(tile->data)); }

bool skipped(const RouterVia *v) { return (v->flags & 0x30) != 0; }
bool valid_net(int net) { return net >= 1 && net <= numnetsG && netarrayG && netarrayG[net]; }
bool special_width(int net) { return valid_net(net) && (netarrayG[net]->flags & SANET_WIDTH); }
bool database_width(int layer) { return T()->alt_width_on && T()->alt_width_on[layer]; }

YRECT clip_to_planes(YRECT r) {
  return {std::max(r.x1, -MAZE_INF), std::max(r.y1, -MAZE_INF), std::min(r.x2, MAZE_INF), std::min(r.y2, MAZE_INF)};
}
YRECT intersect(const YRECT &a, const YRECT &b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}
// Overlap that may be zero in width or height.
bool meets(const YRECT &a, const YRECT &b) {
  return std::max(a.x1, b.x1) <= std::min(a.x2, b.x2) && std::max(a.y1, b.y1) <= std::min(a.y2, b.y2);
}
bool proper(const YRECT &r) { return r.x1 < r.x2 && r.y1 < r.y2; }

// The net's wire widths across x and y on a layer.
void net_widths(int net, int layer, double *wx, double *wy) {
  RouterTech *t = T();
  if (special_width(net)) {
    *wx = special_net_width(net, layer), *wy = special_net_width_vert(net, layer);
  } else if (database_width(layer)) {
    *wx = t->alt_width[layer], *wy = t->alt_width_vert[layer];
  } else {
    *wx = t->width[layer], *wy = t->width_vert[layer];
  }
}

// Writes `value` over `area` of the verdict plane except where the plane
// holds a value that `survives`.
template <class Survives>
void mark_verdict(RouterVia *via, YRECT area, int value, Survives survives) {
  if (!proper(area)) return;
  YTILEPLANE *verdict = verdict_plane(via), *scratch = scratch_plane(via);
  // Most often nothing under the area survives: then it is painted whole.
  bool any = false;
  for (YTILE *k = Ytile_enumerate(verdict, &area, nullptr); k && !any; k = Ytile_enumerate(verdict, &area, k))
    any = k->data && survives(verdict_of(k));
  if (!any) {
    Ytile_add(verdict, &area, verdict_word(value));
    return;
  }
  Ytile_empty(scratch);
  Ytile_add(scratch, &area, verdict_word(value));
  for (YTILE *k = Ytile_enumerate(verdict, &area, nullptr); k; k = Ytile_enumerate(verdict, &area, k)) {
    if (!k->data || !survives(verdict_of(k))) continue;
    YRECT r;
    Ytile_rect_orient(verdict, k, &r);
    r = intersect(r, area);
    Ytile_add(scratch, &r, nullptr);
  }
  std::vector<YRECT> left;
  for (YTILE *k = Ytile_enumerate(scratch, &area, nullptr); k; k = Ytile_enumerate(scratch, &area, k))
    if (k->data) {
      YRECT r;
      Ytile_rect_orient(scratch, k, &r);
      left.push_back(r);
    }
  Ytile_empty(scratch);
  for (YRECT &r : left) Ytile_add(verdict, &r, verdict_word(value));
}
void mark_above(RouterVia *via, const YRECT &area, int value, int above) {
  mark_verdict(via, area, value, [above](int v) { return v > above; });
}

const ViaRectangle &enclosure_on(const RouterVia *via, int layer) {
  return layer == via->lower ? via->lower_rect : via->upper_rect;
}

// The via centres at which the enclosure `e` comes within the spacing `s`
// (left, bottom, right, top) of `r`, less the shrink margin.
YRECT centres_near(const YRECT &r, const ViaRectangle &e, const double *s) {
  double m = T()->eps;
  return {r.x1 - e.x2 - s[0] + m, r.y1 - e.y2 - s[1] + m, r.x2 - e.x1 + s[2] - m, r.y2 - e.y1 + s[3] - m};
}

// The spacing a tile of net `other` demands from the net's metal on a layer.
void spacing_from(const YRECT &r, int layer, int other, int net, double *s) {
  YRECT copy = r;
  spacing_table_rect(&copy, layer, other, s, 0);
  spacing_max_rect(s, common_spacing(layer, net, 0), common_spacing(layer, net, 0x10));
}

// Marks in the verdict plane what the real tiles of `layer` near `part`
// forbid for the via's enclosure on that layer.
void examine_layer(RouterVia *via, int layer, const YRECT &part, int net, int flags) {
  RouterTech *t = T();
  if (layer < 1 || layer > t->nrouting) return;
  const ViaRectangle &e = enclosure_on(via, layer);
  double spacing = std::max({common_spacing(layer, net, 0), common_spacing(layer, net, 0x10), t->spacing2[layer]});
  double rx = std::max(std::fabs(e.x1), std::fabs(e.x2)) + spacing, ry = std::max(std::fabs(e.y1), std::fabs(e.y2)) + spacing;
  YRECT near = clip_to_planes({part.x1 - rx, part.y1 - ry, part.x2 + rx, part.y2 + ry});
  const bool overlap_allowed = (flags & EXP_CLASS_RIPUP) != 0;
  const bool relaxed = (rmodeG & RMODE_RELAXED_SEARCH) != 0;
  YTILEPLANE *real = rtilesG[layer];
  struct Mark {
    YRECT area;
    int value;
    YRECT cleared;  // own rectangle given back in the relaxed search
    bool clear;
  };
  std::vector<Mark> marks;
  std::vector<YRECT> own;  // the net's own metal, in same-net via mode
  for (YTILE *k = Ytile_enumerate(real, &near, nullptr); k; k = Ytile_enumerate(real, &near, k)) {
    auto *d = static_cast<TILEDATA *>(k->data);
    if (!d) continue;
    YRECT r;
    Ytile_rect_orient(real, k, &r);
    if (same_or_equivalent_net(d->net, net)) {
      if (vmodeG & VMODE_SAMENET_VIAS) own.push_back(r);
      continue;
    }
    double s[4] = {0, 0, 0, 0};
    if (!(d->flags & (TD_OBS | TD_KEEPIN))) spacing_from(r, layer, valid_net(d->net) ? d->net : 0, net, s);
    int value = kBlocked;
    if (overlap_allowed && !(d->flags & (TD_OBS | TD_KEEPIN | TD_PIN)) && d->net) value = kOtherRouting;
    marks.push_back({centres_near(r, e, s), value, r, relaxed && d->flags <= 0x3f});
  }
  if (illegalG && illegalG->planes && illegalG->planes[layer]) {
    YTILEPLANE *p = illegalG->planes[layer];
    for (YTILE *k = Ytile_enumerate(p, &near, nullptr); k; k = Ytile_enumerate(p, &near, k)) {
      if (!k->data) continue;
      YRECT r;
      Ytile_rect_orient(p, k, &r);
      double s[4] = {0, 0, 0, 0};
      spacing_from(r, layer, 0, net, s);
      marks.push_back({centres_near(r, e, s), kBlocked, {}, false});
    }
  }
  if (!own.empty()) {
    // Centres near the net's own metal but off it are blocked.
    YTILEPLANE *fringe = _Ytile_init(nullptr, 0, 20, 0);
    for (const YRECT &r : own) {
      double s[4] = {0, 0, 0, 0};
      spacing_from(r, layer, net, net, s);
      YRECT c = centres_near(r, e, s);
      Ytile_add(fringe, &c, verdict_word(1));
    }
    for (YRECT r : own) Ytile_add(fringe, &r, nullptr);
    for (YTILE *k = Ytile_enumerate(fringe, &near, nullptr); k; k = Ytile_enumerate(fringe, &near, k))
      if (k->data) {
        YRECT r;
        Ytile_rect_orient(fringe, k, &r);
        marks.push_back({r, kBlocked, {}, false});
      }
    Ytile_free(fringe);
  }
  // A pin or obstacle (1) is never weakened to 2 by a neighbouring wire.
  for (const Mark &m : marks) {
    if (m.value == kBlocked)
      mark_above(via, m.area, kBlocked, 1000);
    else
      mark_verdict(via, m.area, m.value, [](int v) { return v == kBlocked; });
  }
  for (const Mark &m : marks)
    if (m.clear && proper(m.cleared)) Ytile_add(verdict_plane(via), const_cast<YRECT *>(&m.cleared), nullptr);
}

// The parts of `area` not yet examined for the via are examined on both of
// its layers; then the whole area counts as examined.
void examine(RouterVia *via, const YRECT &area, int net, int flags) {
  YTILEPLANE *examined = examined_plane(via);
  std::vector<YRECT> parts;
  YRECT a = area;
  for (YTILE *k = Ytile_enumerate(examined, &a, nullptr); k; k = Ytile_enumerate(examined, &a, k))
    if (!k->data) {
      YRECT r;
      Ytile_rect_orient(examined, k, &r);
      parts.push_back(intersect(r, area));
    }
  for (const YRECT &p : parts)
    for (int layer : {via->lower, via->upper}) examine_layer(via, layer, p, net, flags);
  if (proper(area)) Ytile_add(examined, &a, verdict_word(1));
}

// One side of a candidate put on the via's placement grid, kept inside
// [lo, hi] by the effective epsilon.
void align_side(double *low, double *high, double grid, double lo, double hi) {
  auto snap = [grid](double v) { return grid > 0 ? Yscale_remove_epsilon(v - grid) + grid : Yscale_remove_epsilon(v); };
  double e = Yscale_effective_epsilon();
  *low = snap(*low);
  *high = snap(*high);
  if (*low < lo) *low += e;
  if (*high > hi) *high -= e;
}

bool limit_on(const double *v, int layer) { return v && v[layer] >= 0; }

// What the point via check hands through to the rule tests, which it
// cannot carry itself: the caller's jog box, deck, flags, tile and
// visited table for the search in progress.
struct PointViaCall {
  double *jog;
  YDECK *deck;
  int flags;
  YTILE *tile;
  YHASH *visited;
};
PointViaCall *point_callG;

}  // namespace

// ---------------------------------------------------------------- lazy planes

void lazy_init(int net) {
  RouterTech *t = T();
  if (!ltilesG || !ctilesG) return;
  if (ctilesG != ltilesG) {
    save_ctilesG = ctilesG;
    ctilesG = ltilesG;
  }
  for (int l = 1; l <= t->nlayers; l++) {
    unsigned bit = 1u << (l % 32);
    if (!(lazy_layersG[l / 32] & bit)) continue;
    if (l <= t->nrouting && ltilesG[l]) Ytile_empty(ltilesG[l]);
    if (lazy_bounG[l]) Ytile_empty(lazy_bounG[l]);
    lazy_layersG[l / 32] &= ~bit;
  }
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  for (int l = 1; l <= t->nrouting; l++) lazy_redraw(&all, l, net);
}

void lazy_restore() {
  if (save_ctilesG && ctilesG == ltilesG) ctilesG = save_ctilesG;
  if (fat_insulatorsG) {
    Yhash_free(fat_insulatorsG);
    fat_insulatorsG = nullptr;
  }
}

bool lazy_planes_in_use() { return ltilesG && ctilesG == ltilesG; }

// Draws one rectangle of a layer's lazy plane: every other net's real tile
// near it, widened by the spacing it demands plus the net's half-width.
static void lazy_draw(const YRECT &rect, int layer, int net) {
  RouterTech *t = T();
  double reach = (2 * t->spacing[layer] + t->width[layer]) / 2, m = t->eps;
  YRECT near = clip_to_planes({rect.x1 - reach, rect.y1 - reach, rect.x2 + reach, rect.y2 + reach});
  double hx, hy;
  net_half_widths(net, layer, &hx, &hy);
  double sx = common_spacing(layer, net, 0), sy = common_spacing(layer, net, 16);
  YTILEPLANE *real = rtilesG[layer];
  struct Bloat {
    YRECT rect;
    TILEDATA *data;
  };
  std::vector<Bloat> low, high;
  for (YTILE *k = Ytile_enumerate(real, &near, nullptr); k; k = Ytile_enumerate(real, &near, k)) {
    auto *d = static_cast<TILEDATA *>(k->data);
    if (!d || d->net == net) continue;
    YRECT r;
    Ytile_rect_orient(real, k, &r);
    double s[4] = {0, 0, 0, 0};
    if (!(d->flags & (TD_OBS | TD_KEEPIN))) {
      int other = d->net >= 0 && d->net <= numnetsG ? d->net : 0;
      spacing_table_rect(&r, layer, other, s, 0);
      spacing_max_rect(s, sx, sy);
    }
    YRECT b = {r.x1 - (s[0] + hx - m), r.y1 - (s[1] + hy - m), r.x2 + (s[2] + hx - m), r.y2 + (s[3] + hy - m)};
    (d->flags < 0x40 ? low : high).push_back({b, d});
  }
  for (auto *pass : {&low, &high})
    for (Bloat &b : *pass) tile_create(PLANE_LAZY, layer, &b.rect, b.data->net, b.data->flags);
}

void lazy_redraw(YRECT *area, int layer, int net) {
  RouterTech *t = T();
  if (layer < 1 || layer > t->nrouting || !lazy_bounG[layer]) return;
  YTILEPLANE *bounds = lazy_bounG[layer];
  YRECT a = clip_to_planes(*area);
  std::vector<YRECT> parts;
  for (YTILE *k = Ytile_enumerate(bounds, &a, nullptr); k; k = Ytile_enumerate(bounds, &a, k))
    if (!k->data) {
      YRECT r;
      Ytile_rect_orient(bounds, k, &r);
      parts.push_back(intersect(r, a));
    }
  for (const YRECT &p : parts) lazy_draw(p, layer, net);
  if (parts.empty()) return;
  Ytile_add(bounds, &a, verdict_word(1));
  lazy_layersG[layer / 32] |= 1u << (layer % 32);
}

// ---------------------------------------------------------------- via planes

void lazy_via_cleanup(int keep_targets) {
  RouterTech *t = T();
  if (!t) return;
  YRECT all = {-MAZE_INF, -MAZE_INF, MAZE_INF, MAZE_INF};
  for (int i = 1; i <= t->nvias; i++) {
    RouterVia *v = t->vias[i];
    Ytile_empty(examined_plane(v));
    if (!keep_targets) {
      Ytile_empty(verdict_plane(v));
      continue;
    }
    if (skipped(v)) continue;
    YTILEPLANE *verdict = verdict_plane(v);
    std::vector<YRECT> dropped;
    for (YTILE *k = Ytile_enumerate(verdict, &all, nullptr); k; k = Ytile_enumerate(verdict, &all, k))
      if (k->data && verdict_of(k) <= kOtherRouting) {
        YRECT r;
        Ytile_rect_orient(verdict, k, &r);
        dropped.push_back(r);
      }
    for (YRECT &r : dropped) Ytile_add(verdict, &r, nullptr);
  }
}

void lazy_process_vias(YRECT *rect, TILEDATA *data, double *spacing, int net) {
  RouterTech *t = T();
  if (!data || data->layer < 1 || data->layer > t->nrouting) return;
  const int layer = data->layer;
  auto excluded = [t](int l) { return t->layer_disabled && t->layer_disabled[l]; };
  auto process = [&](RouterVia *via) {
    const ViaRectangle &e = enclosure_on(via, layer);
    YRECT er = {e.x1, e.y1, e.x2, e.y2};
    double s[4] = {0, 0, 0, 0};
    if (spacing) std::copy(spacing, spacing + 4, s);
    spacing_table_rect(&er, layer, net, s, 0x80);
    double wx, wy;
    net_widths(net, layer, &wx, &wy);
    double ex = std::max(e.x2 - e.x1, wx), ey = std::max(e.y2 - e.y1, wy), m = t->eps;
    const YRECT &r = *rect;
    if (vmodeG & VMODE_MIN_JOG) {
      YRECT zone = {r.x1 - (s[0] + ex / 2 - m), r.y1 - (s[1] + ey / 2 - m), r.x2 + (s[2] + ex / 2 - m),
                    r.y2 + (s[3] + ey / 2 - m)};
      zone = clip_to_planes(zone);
      mark_above(via, zone, kTargetSpacing, 0);
      if (proper(zone)) Ytile_add(examined_plane(via), &zone, verdict_word(1));
    }
    double w = r.x2 - r.x1, h = r.y2 - r.y1;
    if (w >= t->width[layer] && h >= t->width[layer] && ex <= w && ey <= h) {
      YRECT inside = {r.x1 + ex / 2 - m, r.y1 + ey / 2 - m, r.x2 - ex / 2 + m, r.y2 - ey / 2 + m};
      mark_above(via, inside, kTargetInside, kTargetSpacing);
    }
  };
  if (layer + 1 <= t->nrouting && !excluded(layer + 1))
    for (int i = 1; i <= t->up_via_count[layer]; i++)
      if (!skipped(t->up_vias[layer][i])) process(t->up_vias[layer][i]);
  if (layer > 1 && !excluded(layer - 1))
    for (int i = 1; i <= t->down_via_count[layer]; i++)
      if (!skipped(t->down_vias[layer][i])) process(t->down_vias[layer][i]);
}

// ---------------------------------------------------------------- via placement

int lazy_check_oversize_via(EXPAND *node, YRECT *area, int net, int target_layer, RouterVia *via, double *jog,
                            YDECK *deck, int flags, YTILE *tile, YHASH *visited) {
  RouterTech *t = T();
  const int y = node->layer, z = target_layer;
  if (!via) {
    bool up = z > y, known = y >= 1 && y <= t->nrouting;
    int count = known ? (up ? t->up_via_count[y] : t->down_via_count[y]) : 0;
    via = count >= 1 ? (up ? t->up_vias[y][1] : t->down_vias[y][1]) : nullptr;
    if (!via) {
      auto id = [t](int l) { return l >= 1 && l <= t->nlayers ? t->layer_id[l] : l; };
      Ymessage_print2(YMSG_ERROR, "lazy_check_oversize_via", "No valid via information for layer:%d -> %d", id(y),
                      id(z));
      return 0;
    }
  }
  *area = clip_to_planes(*area);
  if (vmodeG & VMODE_FAST_EXPAND) {
    PointViaCall call = {jog, deck, flags, tile, visited};
    PointViaCall *outer = point_callG;
    point_callG = &call;
    int result = point_via_check(node, area, net, z, via, 0, 0, 0, 0, 0);
    point_callG = outer;
    return result;
  }
  examine(via, *area, net, flags);
  // The candidate areas, clipped to the area and put on the via grid.
  std::vector<YRECT> candidates;
  YTILEPLANE *verdict = verdict_plane(via);
  for (YTILE *k = Ytile_enumerate(verdict, area, nullptr); k; k = Ytile_enumerate(verdict, area, k)) {
    int value = k->data ? verdict_of(k) : kFree;
    if (value != kFree && value != kTargetInside && !(value == kOtherRouting && (flags & EXP_CLASS_RIPUP))) continue;
    YRECT r;
    Ytile_rect_orient(verdict, k, &r);
    r = intersect(r, *area);
    align_side(&r.x1, &r.x2, via->x_grid_offset, area->x1, area->x2);
    align_side(&r.y1, &r.y2, via->y_grid_offset, area->y1, area->y2);
    if (r.x1 > r.x2 || r.y1 > r.y2) continue;
    candidates.push_back(r);
  }
  const double ex = (node->entry.x1 + node->entry.x2) / 2, ey = (node->entry.y1 + node->entry.y2) / 2;
  double best = MAZE_INF;
  YRECT chosen = *area;
  int found = 0;
  for (YRECT c : candidates) {
    if (!lazy_via_test_rules(node, area, net, z, via, jog, deck, flags, tile, visited, &c)) continue;
    found = 1;
    double d = std::fabs((c.x1 + c.x2) / 2 - ex) + std::fabs((c.y1 + c.y2) / 2 - ey);
    if (d < best) best = d, chosen = c;
  }
  if (found && !deck) *area = chosen;
  return found;
}

int lazy_via_test_rules(EXPAND *node, YRECT *, int net, int target_layer, RouterVia *via, double *jog, YDECK *deck,
                        int flags, YTILE *tile, YHASH *visited, YRECT *position) {
  RouterTech *t = T();
  const int y = node->layer, z = target_layer;
  if (visited && tile)
    for (auto *first = static_cast<EXPAND *>(Yhash_find(visited, tile)), *m = first; m;) {
      if (mz_by_via(m) && m->parent && m->parent->layer == y && meets(m->via_box, *position)) return 0;
      m = m->ring == first ? nullptr : m->ring;
    }
  if (node->acc_x && node->acc_y && y >= 1 && y <= t->nrouting &&
      (limit_on(t->path_limit, y) || limit_on(t->x_limit, y) || limit_on(t->y_limit, y)) &&
      via_length_limits(&node->entry, position, node->acc_x[y], node->acc_y[y], y))
    return 0;
  stack_vias_okG = 0;
  int stack = are_stack_vias_possible(node, position);
  if (!design_error_search()) {
    auto list = [](SpacingRule **lists, int layer) { return lists ? lists[layer] : nullptr; };
    if (list(t->samenet_rules, via->cut) || list(t->samenet_rules, z)) {
      YRECT copy = *position;
      if (!samenet_expansion_check(net, node, via->cut, position, jog, z, tile ? &copy : nullptr, via, stack)) return 0;
    }
    for (SpacingRule *r = list(t->diffnet_rules, via->cut); r; r = r->next)
      if (!diffnet_stack_check(r, position, jog, via)) return 0;
    for (SpacingRule *c = list(t->interlayer_rules, via->cut); c; c = c->next)
      if (!(c->flags & SRULE_PINS_ONLY) && !samenet_expansion_check(net, node, via->cut, position, jog, z, nullptr, via, stack))
        return 0;
    for (SpacingRule *c = list(t->interlayer_rules, z); c; c = c->next) {
      if (c->flags & SRULE_PINS_ONLY) continue;
      YRECT copy = *position;
      if (!samenet_expansion_check(net, node, via->cut, position, jog, z, tile ? &copy : nullptr, via, stack)) return 0;
    }
  }
  if (deck && tile) {
    EXPAND *made = new_expand(tile, node, z, z > y ? DIR_VIA_UP : DIR_VIA_DOWN);
    made->flags |= static_cast<unsigned short>(flags & EXP_CLASS);
    made->via = via;
    made->via_box = *position;
    if (find_tile_type(tile) & TD_PIN) made->flags |= EXP_PIN;
    bool moved = jog && (jog[0] != 0 || jog[1] != 0 || jog[2] != 0 || jog[3] != 0);
    if (!moved) {
      if (stack_vias_okG && check_via_stack(made, node)) made->flags |= EXP_STACK_OK;
    } else {
      made->flags |= EXP_VIA_MOVED;
      std::copy(jog, jog + 4, made->via_offsets);
      std::fill(jog, jog + 4, 0.0);
    }
    Ydeck_push(deck, made);
  }
  return 1;
}

// The point via check's form: the search's own arguments come from the
// call in progress (none outside a lazy placement).
int lazy_via_test_rules(void *node, YRECT *area, int net, int layer, RouterVia *via, int, int, int, int, int,
                        YRECT *box) {
  PointViaCall none = {nullptr, nullptr, 0, nullptr, nullptr};
  PointViaCall &c = point_callG ? *point_callG : none;
  return lazy_via_test_rules(static_cast<EXPAND *>(node), area, net, layer, via, c.jog, c.deck, c.flags, c.tile,
                             c.visited, box);
}

int lazy_node_layer(void *node) { return static_cast<EXPAND *>(node)->layer; }

int are_stack_vias_possible(EXPAND *node, YRECT *rect) {
  return mz_by_via(node) && meets(node->via_box, *rect) ? 1 : 0;
}

int check_via_stack(EXPAND *made, EXPAND *node) { return are_stack_vias_possible(node, &made->via_box); }
