// Whether a gridded step from one grid location to a neighbouring one is
// legal for a net: the result word's hard bits end the step, its soft bits
// name other nets' wires and vias in the way (collected when the search may
// rip them up).
#include <algorithm>

#include "search.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

bool touches(const YRECT &a, const YRECT &b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }

bool is_pin(const TILEDATA *d) { return d && (d->flags & TD_PIN); }

// Whether pins asking more than the layer's plain spacing were met on it
// while the grid was built.
bool wide_pins(int layer) {
  RouterTech *t = tech();
  return (vmodeG & VMODE_WIDE_PINS) && t->max_pin_spacing && t->max_pin_spacing[layer] > common_spacing(layer, 0, 0);
}

YRECT grown(const YRECT &r, const double *s) { return {r.x1 - s[0], r.y1 - s[1], r.x2 + s[2], r.y2 + s[3]}; }

// Whether the piece comes within the spacing a pin tile asks
// (`spacing_table_rect`'s flags: 8, or 9 for less eps): the tile by the
// spacing of its own uniform area and, with `wide`, the part of each
// uniform area of the pin's tiles beside it that reaches into the tile (the
// wide arm of an L-shaped pin ending in its bar) by that area's spacing.
bool within_pin_spacing(int layer, YTILE *tile, const TILEDATA *d, const YRECT &piece, int flags, bool wide) {
  YTILEPLANE *plane = rtilesG[layer];
  YRECT r;
  Ytile_rect_orient(plane, tile, &r);
  double s[4];
  spacing_table_tp(plane, tile, nullptr, layer, d->net, s, flags & ~8);
  if (touches(grown(r, s), piece)) return true;
  if (!wide) return false;
  double e = tech()->eps;
  YRECT around{r.x1 - e, r.y1 - e, r.x2 + e, r.y2 + e};
  bool found = false;
  for (YTILE *n = Ytile_enumerate(plane, &around, nullptr); n && !found; n = Ytile_enumerate(plane, &around, n)) {
    auto *nd = static_cast<TILEDATA *>(n->data);
    if (n == tile || !is_pin(nd) || nd->net != d->net) continue;
    YTILE_LUASTATE state = {nullptr};
    YRECT area, *a = nullptr;
    // The walk runs to its end, which releases its state.
    while ((a = Ytile_LUA_enum(n, &area, a, &state, nullptr, fat_tile_cmp))) {
      YRECT in{std::max(a->x1, r.x1), std::max(a->y1, r.y1), std::min(a->x2, r.x2), std::min(a->y2, r.y2)};
      if (found || in.x1 >= in.x2 || in.y1 >= in.y2) continue;
      YRECT measured = *a;
      spacing_table_rect(&measured, layer, d->net, s, flags & ~8);
      found = touches(grown(in, s), piece);
    }
  }
  return found;
}

bool same_place(const UGRL &a, const UGRL &b) { return a.layer == b.layer && a.row == b.row && a.col == b.col; }

// The vias of other nets within the layer's wire-via distance of g along one
// axis: k = 1 .. steps - 1 points each way.
unsigned via_scan(ASTAR *state, const UGRL *g, bool rows, unsigned ahead, unsigned behind) {
  int axis = rows ? 1 : 0;
  int steps = ginfoG->wire_via_max_n[g->layer][axis];
  const std::vector<std::array<int, 2>> &by_via = ginfoG->wire_via_steps_n[g->layer];
  unsigned result = 0;
  for (int sign : {1, -1})
    for (int k = 1; k < steps; k++) {
      UGRL u = *g;
      (rows ? u.row : u.col) += sign * k;
      RGRIDPOINT *q = rgridExists(&u);
      if (!q) break;
      for (int side : {GRID_DOWN, GRID_UP}) {
        if (!(q->flags & side)) continue;
        int net;
        RouterVia *via = rgridGetVia(q, &u, side, &net);
        if (!via || !grid_other_net(state, net)) continue;
        int need = via->index >= 0 && static_cast<size_t>(via->index) < by_via.size() ? by_via[via->index][axis] : 0;
        if (need > k) result |= sign > 0 ? ahead : behind;
      }
    }
  return result;
}

}  // namespace

bool grid_other_net(const ASTAR *state, int net) {
  if (net == state->net) return false;
  return !((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(net, state->net));
}

bool grid_no_net(const TILEDATA *d) {
  return (d->flags & (TD_OBS | TD_KEEPIN)) || ((d->flags & TD_PIN) && d->net == 0);
}

bool grid_banned(const ASTAR *state, int net) {
  return state->banned && (state->banned[net / 32] & (1u << (net % 32)));
}

YRECT gridProposeRoute(const UGRL *s, const UGRL *t, int direction) {
  RGRL a = ugrl2rgrl(s), b = ugrl2rgrl(t);
  YRECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (direction < GR_NORTH || direction > GR_WEST) {
    Ymessage_print2(YMSG_ERROR, "gridProposeRoute", "Unexpected direction.\n");
    return box;
  }
  double e = tech()->half_width[t->layer] - tech()->eps;
  // Along the step an end stops at its point when the point lies on a port.
  const UGRL &low = (a.x < b.x || a.y < b.y) ? *s : *t, &high = &low == s ? *t : *s;
  double lo_grow = (rgridGetGrid(&low)->flags & GRID_PORT) ? 0 : e;
  double hi_grow = (rgridGetGrid(&high)->flags & GRID_PORT) ? 0 : e;
  if (direction == GR_NORTH || direction == GR_SOUTH) return {box.x1 - e, box.y1 - lo_grow, box.x2 + e, box.y2 + hi_grow};
  return {box.x1 - lo_grow, box.y1 - e, box.x2 + hi_grow, box.y2 + e};
}

namespace {

uint32_t kept_hash(int32_t serial) { return static_cast<uint32_t>(serial) * 2654435761u; }

}  // namespace

const GridKeptTiles::Slot *GridKeptTiles::find(int32_t serial) const {
  if (slots.empty()) return nullptr;
  size_t mask = slots.size() - 1;
  for (size_t i = kept_hash(serial) & mask;; i = (i + 1) & mask) {
    if (slots[i].serial == serial) return &slots[i];
    if (slots[i].serial == 0) return nullptr;
  }
}

const GridKeptTiles::Slot &GridKeptTiles::add(int32_t serial, uint32_t first, uint32_t count) {
  if ((used + 1) * 2 > slots.size()) {
    std::vector<Slot> old(std::max<size_t>(256, slots.size() * 2), Slot{});
    old.swap(slots);
    used = 0;
    for (const Slot &o : old)
      if (o.serial) add(o.serial, o.first, o.count);
  }
  size_t mask = slots.size() - 1;
  size_t i = kept_hash(serial) & mask;
  while (slots[i].serial) i = (i + 1) & mask;
  used++;
  return slots[i] = Slot{serial, first, count};
}

namespace {

// The tiles of no net in the obstacle area of t (a step each way), in the
// plane's order; a search keeps them for each point it meets.
std::pair<const GridKeptTiles::Tile *, size_t> obstacle_tiles(const UGRL *t, ASTAR *state,
                                                               std::vector<GridKeptTiles::Tile> *scratch) {
  int l = t->layer;
  GridKeptTiles *kept = state && state->shared.on ? &state->shared.obstacles : nullptr;
  int32_t serial = rgridGetGrid(t)->serial;
  if (kept)
    if (const GridKeptTiles::Slot *s = kept->find(serial)) return {kept->tiles.data() + s->first, s->count};
  std::vector<GridKeptTiles::Tile> &out = kept ? kept->tiles : *scratch;
  size_t first = out.size();
  RGRL at = ugrl2rgrl(t);
  YRECT area{at.x - ginfoG->x_step[l], at.y - ginfoG->y_step[l], at.x + ginfoG->x_step[l], at.y + ginfoG->y_step[l]};
  for (YTILE *tile = Ytile_enumerate(rtilesG[l], &area, nullptr); tile; tile = Ytile_enumerate(rtilesG[l], &area, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d || !grid_no_net(d)) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[l], tile, &r);
    out.push_back({tile, d, r});
  }
  if (kept) kept->add(serial, static_cast<uint32_t>(first), static_cast<uint32_t>(out.size() - first));
  return {out.data() + first, out.size() - first};
}

}  // namespace

int rgridObstacleCheck(const YRECT &piece, const UGRL *t, ASTAR *state) {
  int l = t->layer;
  std::vector<GridKeptTiles::Tile> scratch;
  auto [tiles, count] = obstacle_tiles(t, state, &scratch);
  for (size_t i = 0; i < count; i++) {
    const GridKeptTiles::Tile &k = tiles[i];
    if (is_pin(k.data)) {
      if (within_pin_spacing(l, k.tile, k.data, piece, 8, wide_pins(l))) return 1;
      continue;
    }
    if (touches(k.rect, piece)) return 1;
  }
  return 0;
}

int rgridPinAreaCheck(ASTAR *state, const YRECT &piece, const UGRL *t) {
  int l = t->layer;
  double sx = common_spacing(l, state->net, 1), sy = common_spacing(l, state->net, 0x11);
  YRECT area{piece.x1 - sx, piece.y1 - sy, piece.x2 + sx, piece.y2 + sy};
  bool pins_only = tech()->direction[l] & 0x20, own = false;
  for (YTILE *tile = Ytile_enumerate(rtilesG[l], &area, nullptr); tile; tile = Ytile_enumerate(rtilesG[l], &area, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (!d || !(d->flags & TD_PIN)) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[l], tile, &r);
    // Space between the grown piece and the pin is no conflict.
    if (!(r.x1 < area.x2 && area.x1 < r.x2 && r.y1 < area.y2 && area.y1 < r.y2)) continue;
    if (d->net == 0 || !same_or_equivalent_net(d->net, state->net)) return 1;
    own |= touches(r, piece);
  }
  if (pins_only && !own) return 1;
  // Pins asking more than the plain spacing: every pin not of the net
  // within the largest such spacing keeps what it asks itself.
  if (!wide_pins(l)) return 0;
  double m = tech()->max_pin_spacing[l];
  YRECT reach{piece.x1 - m, piece.y1 - m, piece.x2 + m, piece.y2 + m};
  for (YTILE *tile = Ytile_enumerate(rtilesG[l], &reach, nullptr); tile; tile = Ytile_enumerate(rtilesG[l], &reach, tile)) {
    auto *d = static_cast<TILEDATA *>(tile->data);
    if (is_pin(d) && (d->net == 0 || !same_or_equivalent_net(d->net, state->net)) &&
        within_pin_spacing(l, tile, d, piece, 9, true))
      return 1;
  }
  return 0;
}

unsigned rgridOtherNetsCheck(ASTAR *state, const RGRIDPOINT *p) {
  unsigned result = 0;
  for (int e = 1, n = rgridPointCount(p); e <= n; e++) {
    int net = rgridPointGetNet(p, e);
    if (!grid_other_net(state, net)) continue;
    if (state->ripup && grid_banned(state, net)) return 0x10000000;
    if (e > 3) continue;
    unsigned bits = rgridPointGetNetBits(p, e);
    if (!state->ripup) return bits;
    result |= bits;
  }
  return result;
}

unsigned rgridWireViaCheck(ASTAR *state, const UGRL *g) {
  if (ginfoG->wire_via_max.empty()) return 0;
  return via_scan(state, g, false, 0x2000, 0x4000) | via_scan(state, g, true, 0x800, 0x1000);
}

unsigned rgridPointLegal(ASTAR *state, const UGRL *s, const UGRL *t, RouterVia *via) {
  ASTARNODE *node = state->best;
  if (node && node->parent && same_place(node->parent->loc, *t)) return 0x8000000;
  RGRIDPOINT *tp = rgridGetGrid(t);
  if (ginfoG->illegal.size() > static_cast<size_t>(t->layer) && ginfoG->illegal[t->layer].count(tp))
    return 0x20000000;
  constexpr unsigned kMarks = GRID_OBSTACLE | GRID_PIN_AREA;
  unsigned result = 0;
  if (s->layer != t->layer) {
    if (tp->flags & GRID_PIN_CUT) return 0x2000000;
    const UGRL &upper = s->layer > t->layer ? *s : *t;
    const UGRL &lower = s->layer > t->layer ? *t : *s;
    RouterTech *rt = tech();
    RouterVia *v = via ? via : rt->up_via_count[lower.layer] >= 1 ? rt->up_vias[lower.layer][1] : nullptr;
    if (!v) return 0x2000000;
    RGRL at = ugrl2rgrl(&lower);
    unsigned up = rgridViaCheck(state, v, at, &upper, GRID_UP, nullptr);
    if ((up & GRID_HARD) || (up && !state->ripup)) return up;
    unsigned down = rgridViaCheck(state, v, at, &lower, GRID_DOWN, nullptr);
    if ((down & GRID_HARD) || (down && !state->ripup)) return down;
    // What was found at the source's end is told apart by a shift.
    unsigned at_s = &upper == s ? up : down, at_t = &upper == s ? down : up;
    return ((at_s & ~0x40000000u) << 7) | (at_s & 0x40000000u) | at_t | GRID_LEGAL;
  }
  if (tp->flags & kMarks) {
    YRECT piece = gridProposeRoute(s, t, rgridDirection(rgridGetGrid(s), tp));
    if ((tp->flags & GRID_PIN_AREA) && rgridPinAreaCheck(state, piece, t)) return 0x1000000;
    if ((tp->flags & GRID_OBSTACLE) && rgridObstacleCheck(piece, t, state)) return 0x2000000;
  } else if (router_tech()->direction[t->layer] & 0x20) {
    return 0x2000000;
  }
  if ((tp->flags & ~kMarks) && !state->skip) {
    unsigned found = rgridOtherNetsCheck(state, tp);
    if ((found & GRID_HARD) || (found && !state->ripup)) return found;
    result |= found;
  }
  if (!state->skip) {
    unsigned found = rgridWireViaCheck(state, t);
    if (found && !state->ripup) return found;
    result |= found;
  }
  return result | GRID_LEGAL;
}
