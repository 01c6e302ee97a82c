// Grid vias: finding the via of a point, the via bloat of a layer, and the
// via distance tables, the grid steps that vias keep from each other and
// from wires of other nets, worked out once per grid build.
#include <cmath>
#include <cstdio>

#include "grid.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }
// The range test comes first because callers pass layer - 1 and layer + 1, which may lie outside
// the direction array.
bool has_direction(int layer) { return layer >= 1 && layer <= tech()->nrouting && (tech()->direction[layer] & 0xf); }

// The order of a and b is part of the key: 3, 7 and "L|x" give "3|7|L|x", a different entry from
// "7|3|L|x". Writers and readers must agree on it.
std::string key(int a, int b, const char *kind) {
  char text[64];
  snprintf(text, sizeof text, "%d|%d|%s", a, b, kind);
  return text;
}
std::string key(int a, const char *kind) {
  char text[48];
  snprintf(text, sizeof text, "%d|%s", a, kind);
  return text;
}

// A key not seen before starts at 0, so a value of zero or less still leaves an entry, holding 0.
void raise(std::unordered_map<std::string, int> &table, const std::string &k, int value) {
  int &v = table[k];
  if (value > v) v = value;
}

// Both layers need a routing direction, since the step tables are worked out on both.
bool usable(const RouterVia *v) {
  return !(v->flags & RVIA_PATTERN) && has_direction(v->lower) && has_direction(v->upper);
}

// Calls `f` with every spacing rule of one cut layer that names another:
// the plain cut spacing, the same-net and stacked rules, and the rules
// between two cut layers.
template <class F>
void for_cut_rules(int cut, int other, F f) {
  RouterTech *t = tech();
  for (SpacingRule **lists : {t->diffnet_rules, t->samenet_rules, t->interlayer_rules})
    for (SpacingRule *r = lists ? lists[cut] : nullptr; r; r = r->next)
      if (r->other == other) f(r);
}

// The largest cut distances from a's cut to b's over the rules of a's cut
// layer that name b's cut layer and are not stacking rules (nor, with
// `top_too`, top-of-stack rules).
void cut_distances(const RouterVia *a, const RouterVia *b, bool top_too, double *dx, double *dy) {
  *dx = -1, *dy = -1;
  // Distances run from via centre to via centre, with b to the right of or above a. A rule of 20
  // between cuts reaching 10 each way from their centres gives 20 + 10 + 10 = 40. Without a
  // matching rule both stay -1, which the callers' size tests reject.
  for_cut_rules(a->cut, b->cut, [&](const SpacingRule *r) {
    if (r->stack || (top_too && r->top_of_stack_only)) return;
    *dx = std::max(*dx, r->values[0] + a->cut_rect.x2 - b->cut_rect.x1);
    *dy = std::max(*dy, r->values[1] + a->cut_rect.y2 - b->cut_rect.y1);
  });
}

// Rounds up, so a need of 50 on a step of 20 gives 3. The small subtraction keeps a quotient that
// rounding error left just above a whole number from costing an extra step.
int steps(double need, double step) { return static_cast<int>(std::ceil(need / step - 1e-9)); }

// One pair of values for b beside a (first on the right, above or on the
// first diagonal; second on the other side).
void store_pair(int pass, const RouterVia *a, const RouterVia *b, const char *kind, int first, int second) {
  GRIDINFO &g = *ginfoG;
  // Pass 1 stores nothing and only looks for a pair whose two sides differ. One such pair switches
  // the whole table to ordered keys, so this must be settled before pass 2 writes any.
  if (pass == 1) {
    if (first != second) g.asymmetric = 1;
    return;
  }
  // The maxima are raised for both vias, because either may be the one being placed, and its scan
  // must reach far enough to meet the other.
  auto enter = [&](int x, int y, int value) {
    g.via_pair_steps[key(x, y, kind)] = value;
    raise(g.via_step_max, key(a->index, kind), value);
    raise(g.via_step_max, key(b->index, kind), value);
  };
  // With symmetric pairs one entry serves both orders, smaller index first, as
  // via_distance_conflict looks it up.
  if (!g.asymmetric) {
    enter(std::min(a->index, b->index), std::max(a->index, b->index), first);
    return;
  }
  // In an ordered key the first via is the one on the left or below. A value of 1 is left out:
  // different grid points are at least one step apart, and a missing entry reads as 0.
  if (first >= 2) enter(a->index, b->index, first);
  if (second > 1) enter(b->index, a->index, second);
}

// The values of a pair on a's lower (L) or upper (U) layer.
void pair_side(int pass, const RouterVia *a, const RouterVia *b, bool upper, double dx, double dy) {
  int layer = upper ? a->upper : a->lower;
  const ViaRectangle &pa = upper ? a->upper_rect : a->lower_rect;
  double sx = ginfoG->x_step[layer], sy = ginfoG->y_step[layer], sd = std::hypot(sx, sy);
  // The cut distances stand only where b has no pad on this layer; otherwise the pad distances
  // below replace them.
  double right = dx, left = dx, above = dy, below = dy, d1 = dx, d2 = dx;
  if (const ViaRectangle *pb = via_pad_on(b, layer)) {
    double Sx = common_spacing(layer, 0, 0), Sy = common_spacing(layer, 0, 0x10);
    // With spacing 20, a's pad from -10 to 30 and b's from -10 to 10, right is 20 + 30 + 10 = 60
    // and left is 20 + 10 + 10 = 40. On a step of 20 that makes 3 and 2 steps, an asymmetric pair.
    right = Sx + pa.x2 - pb->x1, left = Sx + pb->x2 - pa.x1;
    above = Sy + pa.y2 - pb->y1, below = Sy + pb->y2 - pa.y1;
    d1 = std::hypot(right, above), d2 = std::hypot(left, below);
  }
  const char *side = upper ? "U" : "L";
  char kind[8];
  // Nothing is stored when both distances fit in one step, as neighbouring points already keep
  // them.
  if (right > sx || left > sx) {
    snprintf(kind, sizeof kind, "%s|x", side);
    store_pair(pass, a, b, kind, steps(right, sx), steps(left, sx));
  }
  if (above > sy || below > sy) {
    snprintf(kind, sizeof kind, "%s|y", side);
    store_pair(pass, a, b, kind, steps(above, sy), steps(below, sy));
  }
  // The diagonal is counted in whole diagonal steps, one column and one row together.
  if (d1 > sd || d2 > sd) {
    snprintf(kind, sizeof kind, "%s|d", side);
    store_pair(pass, a, b, kind, steps(d1, sd), steps(d2, sd));
  }
}

void wire_against_via(RouterVia *a) {
  for (int layer : {a->lower, a->upper}) {
    const ViaRectangle *pad = via_pad_on(a, layer);
    double Sx = common_spacing(layer, 0, 0), Sy = common_spacing(layer, 0, 0x10);
    double w = tech()->half_width[layer];
    double sx = ginfoG->x_step[layer], sy = ginfoG->y_step[layer];
    // From wire centre line to via centre, taking the pad's longer side so that one value holds
    // for both directions. Spacing 20, half width 10 and a pad reaching 30 need 60, or 3 steps of
    // 20.
    double nx = std::max(Sx + w + pad->x2, Sx + w - pad->x1), ny = std::max(Sy + w + pad->y2, Sy + w - pad->y1);
    if (sx < nx) {
      ginfoG->wire_via_steps[key(layer, a->index, "x")] = steps(nx, sx);
      raise(ginfoG->wire_via_max, key(layer, "x"), steps(nx, sx));
    }
    if (sy < ny) {
      ginfoG->wire_via_steps[key(layer, a->index, "y")] = steps(ny, sy);
      raise(ginfoG->wire_via_max, key(layer, "y"), steps(ny, sy));
    }
  }
}

}  // namespace

const ViaRectangle *via_pad_on(const RouterVia *v, int layer) {
  if (v->lower == layer) return &v->lower_rect;
  if (v->upper == layer) return &v->upper_rect;
  return nullptr;
}

// Uses find, since indexing would add an entry for every miss. The 0 returned for a missing key
// means no steps are required.
int grid_table(const std::unordered_map<std::string, int> &table, const std::string &k) {
  auto it = table.find(k);
  return it == table.end() ? 0 : it->second;
}

RouterVia *rgridGetVia(RGRIDPOINT *p, const UGRL *g, int side, int *net) {
  *net = 0;
  // Without g the location is worked out from the point itself.
  UGRL u = g ? *g : rgrid2ugrl(p);
  RGRIDPOINT *q = p;
  // A via is recorded at the lower of its two points, so a via going down is looked up as the up
  // via of the point below.
  if (side == GRID_DOWN) {
    if (u.layer == 1 || !has_direction(u.layer - 1)) return nullptr;
    rgridLayerDown(&u);
    q = rgridExists(&u);
    if (!q) return nullptr;
  } else if (!has_direction(u.layer + 1)) {
    return nullptr;
  }
  // Entries count from 1 and the first via found wins. Gridless vias are tried before the slot
  // bits, which only the first three entries have.
  for (int e = 1, n = rgridPointCount(q); e <= n; e++) {
    RGRIDNET *rec = rgridPointGetGridless(q, e);
    if (rec && rec->vias) {
      *net = rgridPointGetNet(q, e);
      return rec->vias->placement->via;
    }
    if (e <= 3 && (rgridPointGetNetBits(q, e) & GRID_UP)) {
      int pos = rgridViaIndex(q, e);
      // An index beyond the layer's via list is passed over and the search goes on with the next
      // entry.
      if (pos <= tech()->up_via_count[u.layer]) {
        *net = rgridPointGetNet(q, e);
        return tech()->up_vias[u.layer][pos];
      }
    }
  }
  return nullptr;
}

void grLayerBloat(int layer, double *x, double *y, int spacing) {
  *x = max_via_w2(layer, 0, 1);
  *y = max_via_w2(layer, 0, 2);
  // Here spacing is a switch, not a distance: any non-zero value adds the layer's common spacing
  // on each axis.
  if (spacing) {
    *x += common_spacing(layer, 0, 1);
    *y += common_spacing(layer, 0, 0x11);
  }
}

// Needs the layers' grid steps in ginfoG beforehand. The text tables are filled first and the
// numeric arrays copied from them at the end, so a later change to a text table does not reach the
// arrays.
void rgridViaTablesInit() {
  GRIDINFO &g = *ginfoG;
  RouterTech *t = tech();
  g.complex_needed = g.asymmetric = g.stacked_cut = 0;
  for (auto *table : {&g.via_pair_steps, &g.cut_pair_steps, &g.via_step_max, &g.wire_via_steps, &g.wire_via_max,
                      &g.complex_pairs})
    table->clear();
  // Marks left by an earlier run would otherwise keep sending these vias through complex_check.
  for (int i = 1; i <= t->nvias; i++)
    if (usable(t->vias[i])) t->vias[i]->flags &= ~RVIA_PARANOID;
  for (int pass = 1; pass <= 2; pass++)
    for (int i = 1; i <= t->nvias; i++)
      for (int j = 1; j <= t->nvias; j++) {
        RouterVia *a = t->vias[i], *b = t->vias[j];
        if (!usable(a) || !usable(b)) continue;
        double dx, dy;
        cut_distances(a, b, false, &dx, &dy);
        pair_side(pass, a, b, false, dx, dy);
        pair_side(pass, a, b, true, dx, dy);
      }
  for (int i = 1; i <= t->nvias; i++)
    if (!(t->vias[i]->flags & RVIA_PATTERN) && has_direction(t->vias[i]->lower) && has_direction(t->vias[i]->upper))
      wire_against_via(t->vias[i]);
  // A stacked-cut rule two or more levels above the lowest cut.
  int lowest = 0, previous = 0;
  for (int l = 1; l < t->nrouting; l++) {
    if (t->up_via_count[l] < 1) continue;
    int cut = t->up_vias[l][1]->cut;
    if (!lowest) {
      lowest = previous = cut;
      continue;
    }
    // At the second cut previous still equals lowest, so its rule does not count; from the third
    // cut on it does.
    for_cut_rules(cut, lowest, [&](const SpacingRule *r) {
      if (r->stack && previous != lowest) g.stacked_cut = 1;
    });
    previous = cut;
  }
  for (int i = 1; i <= t->nvias; i++)
    for (int j = i; j <= t->nvias; j++) {
      RouterVia *a = t->vias[i], *b = t->vias[j];
      if (!usable(a) || !usable(b)) continue;
      double dx, dy;
      cut_distances(a, b, true, &dx, &dy);
      // Vias on the same two layers are marked only if the cut distance exceeds one grid step; for
      // differing layers any positive distance is enough.
      bool differ = a->lower != b->lower || a->upper != b->upper;
      auto mark = [&](const char *axis, double d) {
        g.complex_pairs[key(a->index, b->index, axis)] = static_cast<int>(d);
        a->flags |= RVIA_PARANOID;
        b->flags |= RVIA_PARANOID;
        g.complex_needed = 1;
      };
      if (dx > 0 && (differ || dx > g.x_step[a->lower])) mark("x", dx);
      if (dy > 0 && (differ || dy > g.y_step[a->lower])) mark("y", dy);
    }
  // complex_check stops walking back along the path at the first node this far away, so it must
  // cover the largest stored distance.
  g.complex_reach = 0;
  for (const auto &entry : g.complex_pairs) g.complex_reach = std::max(g.complex_reach, static_cast<double>(entry.second));
  g.has_via_step_table = !g.via_step_max.empty();
  // Layers and via indices count from 1, hence the extra slot in each array.
  g.wire_via_max_n.assign(t->nrouting + 1, {0, 0});
  g.wire_via_steps_n.assign(t->nrouting + 1, std::vector<std::array<int, 2>>(t->nvias + 1, {0, 0}));
  g.via_step_max_n.assign(t->nvias + 1, {0, 0, 0, 0});
  for (int i = 1; i <= t->nvias; i++) {
    int index = t->vias[i]->index;
    if (index < 0 || index > t->nvias) continue;
    int k = 0;
    // The order of kinds fixes the slots: rgridViaCheck reads 0 and 1 for the lower layer, 2 and 3
    // for the upper.
    for (const char *kind : {"L|x", "L|y", "U|x", "U|y"}) g.via_step_max_n[index][k++] = grid_table(g.via_step_max, key(index, kind));
  }
  for (int l = 1; l <= t->nrouting; l++) {
    g.wire_via_max_n[l] = {grid_table(g.wire_via_max, key(l, "x")), grid_table(g.wire_via_max, key(l, "y"))};
    for (int i = 1; i <= t->nvias; i++) {
      int index = t->vias[i]->index;
      if (index < 0 || index > t->nvias) continue;
      g.wire_via_steps_n[l][index] = {grid_table(g.wire_via_steps, key(l, index, "x")),
                                      grid_table(g.wire_via_steps, key(l, index, "y"))};
    }
  }
  // The numeric copies the search's via checks read.
  int n = t->nvias + 1;
  g.via_index_count = n;
  g.via_pair_steps_n.assign(static_cast<size_t>(n) * n * 6, 0);
  g.complex_pairs_n.assign(static_cast<size_t>(n) * n * 2, 0);
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++) {
      // Six slots per pair, in the order via_steps expects: side * 3 + axis. With n = 10, the
      // "U|y" value of pair 2, 3 is at 23 * 6 + 4 = 142.
      int k = 0;
      for (const char *kind : {"L|x", "L|y", "L|d", "U|x", "U|y", "U|d"})
        g.via_pair_steps_n[(a * n + b) * 6 + k++] = grid_table(g.via_pair_steps, key(a, b, kind));
      // complex_conflict sorts the two indices before reading, so the other half stays 0.
      if (a <= b)
        for (int axis = 0; axis < 2; axis++)
          g.complex_pairs_n[(a * n + b) * 2 + axis] = grid_table(g.complex_pairs, key(a, b, axis ? "y" : "x"));
    }
  if (g.complex_needed)
    Ymessage_print2(YMSG_IMMEDIATE, nullptr,
                    "Complex via checks are active: some via pairs need more than the via distance tables.\n\n");
  else
    Ymessage_print2(YMSG_IMMEDIATE, nullptr, "No need to invoke the complex design rule checker.  Good!\n\n");
}
