// How the grid search grows: a popped node expanded in its six directions
// (the vias of its layer for the moves up and down, with the top-of-stack
// rules), each move stepped and bounded (`tokenProbe`), checked against the
// grid (or deferred until the node is popped when it does not approach the
// closest target), and the new node costed and set against the nodes
// already at its grid point; a node on a target that carries pieces takes
// them over.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "maze.h"
#include "search.h"
#include "ymessage.h"

namespace {

constexpr double kEps = 0.00001;

RouterTech *tech() { return router_tech(); }
bool routing_layer(int l) { return l >= 1 && l <= tech()->nrouting && (tech()->direction[l] & 0xf); }
bool allowed(unsigned w) { return (w & 0x80000000u) != 0; }

// Which moves wait with their occupancy check: those that do not approach
// the closest target (entry 1), never the step back.
void direction_table(const ASTARNODE *n, int table[6]) {
  for (int d = 0; d < 6; d++) table[d] = 0;
  const ASTARNODE *t = n->closest;
  if (!t) return;
  auto axis = [&](int mine, int theirs, int plus, int minus) {
    table[plus] = theirs <= mine;
    table[minus] = theirs >= mine;
  };
  axis(n->loc.col, t->loc.col, GR_EAST, GR_WEST);
  axis(n->loc.row, t->loc.row, GR_NORTH, GR_SOUTH);
  table[GR_UP] = t->loc.layer <= n->loc.layer;
  table[GR_DOWN] = t->loc.layer >= n->loc.layer;
  if (n->parent && n->direction >= 0 && n->direction < 6) table[n->direction ^ 1] = 0;
}

// Steps over the illegal grid points of the layer's table in the move's
// direction; a layer move onto one is refused.
unsigned skip_illegal(GRIDPROBE *p, UGRL *loc, ASTAR *s, unsigned w) {
  auto &tables = ginfoG->illegal;
  if (static_cast<int>(tables.size()) <= loc->layer || tables[loc->layer].empty()) return w;
  while (tables[loc->layer].count(rgridGetGrid(loc))) {
    if (p->direction >= GR_UP) return 0x10000000;
    w = tokenProbe(p, loc, s);
    if (!allowed(w)) return w;
  }
  return w;
}

// The step of a move from the probe's location, bounded and past the
// illegal points: where it lands does not depend on the via.
unsigned probe_step(GRIDPROBE *p, UGRL *to, ASTAR *s) {
  *to = p->loc;
  unsigned w = tokenProbe(p, to, s);
  if (allowed(w) && (umodeG & 0x2000)) w = skip_illegal(p, to, s, w);
  return w;
}

// The probe check of a move from n landing at `to` (its step's word w):
// the new location in the probe when the result allows it.
unsigned probe_check(GRIDPROBE *p, ASTAR *s, bool deferred, const UGRL &to, unsigned w) {
  if (!allowed(w)) return w;
  if (!deferred) {
    w = rgridPointLegal(s, &p->loc, &to, p->via);
    if (!allowed(w)) return w;
  }
  p->loc = to;
  return w;
}

void discard(ASTAR *s, ASTARNODE *m) {
  s->nodes = m->next_created;
  delete m->xlen;
  delete m->ylen;
  s->pool.give(m);
}

// The node of a move from n, its cost not yet known.
ASTARNODE *move_node(ASTAR *s, ASTARNODE *n, const GRIDPROBE &p, unsigned w, bool deferred) {
  ASTARNODE *m = astar_node(s, n->request, p.loc);
  m->direction = p.direction;
  m->via = p.via;
  m->conn = p.conn;
  m->legal = w;
  if (w & 0x7fffffffu) m->flags |= ASN_CROSSES;
  if (deferred) m->flags |= ASN_DEFERRED;
  m->parent = n;
  return m;
}

// Whether a node of cost c loses against a node already at its point.
bool loses_at_point(ASTAR *s, const ASTARNODE *m, double c, GridPointSlot *slot) {
  if (!slot || !slot->first) return false;
  ASTARNODE *first = slot->first, *e = first;
  do {
    double ce = asnGetG(e);
    if (std::fabs(ce - c) < kEps ? (bend_costG == 0 ? e->bends < m->bends : e->bends <= m->bends) : ce < c) return true;
    e = e->next_at_point;
  } while (e != first);
  return false;
}

// The node joins the nodes at its point and the open set.
void enter(ASTAR *s, ASTARNODE *m, GridPointSlot *slot) {
  if (slot && slot->first) {
    m->next_at_point = slot->first->next_at_point;
    slot->first->next_at_point = m;
  }
  astar_open(s, m);
}

// The new node of an accepted move, or null when it lost at its point.
ASTARNODE *create_node(ASTAR *s, ASTARNODE *n, const GRIDPROBE &p, unsigned w, bool deferred) {
  ASTARNODE *m = move_node(s, n, p, w, deferred);
  double c;
  ASTARNODE *t = astar_target_at(s, m->loc);
  if (t && t->pieces)
    astar_merge(m, t, &c);
  else
    c = asnGetG(m);
  GridPointSlot *slot = s->points.find(rgridGetGrid(&m->loc)->serial);
  if (loses_at_point(s, m, c, slot)) {
    discard(s, m);
    return nullptr;
  }
  enter(s, m, slot);
  return m;
}

// Whether crossing other nets can only add to a step's cost: the
// negotiation weights the step of a crossing too close to a via, which
// adds to it only while the weight is at least 1 and the history costs
// are not negative.
bool crossings_add() {
  const GridNegotiation *g = grid_negotiationG;
  return !global_routeG || !g || (g->weight >= 1 && g->history_base >= 0);
}

// A move landing at `to` (its step's word w) made a node, its legality
// checked once it has won at its point as if it crossed nothing when
// `adding` (crossing other nets only adds to a cost, so a node losing then
// loses anyway).  A target taking over pieces is checked first as before.
void create_checked(ASTAR *s, ASTARNODE *n, GRIDPROBE p, const UGRL &to, unsigned w, bool adding) {
  if (!allowed(w)) return;
  GridPointSlot *slot = s->points.find(rgridGetGrid(&to)->serial);
  if (!adding || (slot && slot->target && slot->target->pieces)) {
    w = probe_check(&p, s, false, to, w);
    if (allowed(w)) create_node(s, n, p, w, false);
    return;
  }
  GRIDPROBE moved = p;
  moved.loc = to;
  ASTARNODE *m = move_node(s, n, moved, GRID_LEGAL, false);
  if (loses_at_point(s, m, asnGetG(m), slot)) {
    discard(s, m);
    return;
  }
  w = rgridPointLegal(s, &p.loc, &to, p.via);
  if (!allowed(w)) {
    discard(s, m);
    return;
  }
  if (w & 0x7fffffffu) {
    m->legal = w;
    m->flags |= ASN_CROSSES | ASN_STALE;
    if (loses_at_point(s, m, asnGetG(m), slot)) {
      discard(s, m);
      return;
    }
  }
  enter(s, m, slot);
}

void accepted(ASTAR *s, ASTARNODE *n, const GRIDPROBE &p, unsigned w, bool deferred, int action) {
  if (action == GR_EXPAND_CREATE) {
    create_node(s, n, p, w, deferred);
  } else if (action == GR_EXPAND_COLLECT) {
    if (p.direction == GR_UP)
      s->escape_found = true;
    else if (s->escape)
      s->escape->push_back(p.loc);
  }
}

}  // namespace

unsigned tokenProbe(GRIDPROBE *p, UGRL *loc, ASTAR *s) {
  RouterTech *t = tech();
  UGRL start = *loc;
  auto refuse = [&] {
    *loc = start;
    return 0x4000000u;
  };
  auto zero_limit = [&](const double *limit, int count) { return count && limit && limit[loc->layer] == 0; };
  switch (p->direction) {
    case GR_NORTH:
    case GR_SOUTH:
      loc->row += p->direction == GR_NORTH ? 1 : -1;
      if (loc->row < 1 || loc->row > rgridMaxRows(loc->layer) || zero_limit(t->y_limit, t->y_limit_count)) return refuse();
      break;
    case GR_EAST:
    case GR_WEST:
      loc->col += p->direction == GR_EAST ? 1 : -1;
      if (loc->col < 1 || loc->col > rgridMaxCols(loc->layer) || zero_limit(t->x_limit, t->x_limit_count)) return refuse();
      break;
    case GR_UP: {
      if (!routing_layer(loc->layer + 1)) return refuse();
      RGRIDPOINT *from = rgridExists(loc);
      rgridLayerUp(loc);
      RGRIDPOINT *to = rgridExists(loc);
      if (!from || !to) return refuse();
      const std::vector<int32_t> &map = ginfoG->down_maps[loc->layer];
      if (!map.empty() && map[to->serial - static_cast<long>(ginfoG->serial_base[loc->layer])] != from->serial)
        return refuse();
      break;
    }
    case GR_DOWN:
      if (loc->layer <= 1 || !routing_layer(loc->layer - 1)) return refuse();
      rgridLayerDown(loc);
      if (!rgridExists(loc)) return refuse();
      break;
    default:
      Ymessage_print2(YMSG_ERROR, "tokenProbe", "unknown walking dir %s\n", grid_direction_name(p->direction));
      return refuse();
  }
  return astar_in_window(s, *loc) ? 0x80000000u : 0x800000u;
}

bool astar_recheck(ASTAR *s, ASTARNODE *n) {
  if (!n->parent) return true;
  ASTARNODE *best = s->best;
  s->best = n->parent;
  unsigned w = rgridPointLegal(s, &n->parent->loc, &n->loc, n->via);
  s->best = best;
  return allowed(w);
}

void astar_expand(ASTAR *s, ASTARNODE *n, int directions, int action) {
  int table[6];
  bool with_table = s->deferred_check && directions == 8 && grid_search_gridded();
  if (with_table) direction_table(n, table);
  const bool adding = crossings_add();
  RouterTech *t = tech();
  for (int d = 0; d < 6; d++) {
    if (directions != 8 && d != directions) continue;
    bool deferred = with_table && table[d] == 1;
    if (n->flags & (1 << d)) continue;
    n->flags |= 1 << d;
    GRIDPROBE step{n->loc, d, 0, nullptr};
    UGRL to;
    if (d < GR_UP) {
      unsigned w = probe_step(&step, &to, s);
      if (action == GR_EXPAND_CREATE && !deferred) {
        create_checked(s, n, step, to, w, adding);
        continue;
      }
      w = probe_check(&step, s, deferred, to, w);
      if (allowed(w)) accepted(s, n, step, w, deferred, action);
      continue;
    }
    int layer = n->loc.layer;
    bool up = d == GR_UP;
    if (up ? layer >= t->nrouting : layer <= 1) continue;
    int count = up ? t->up_via_count[layer] : t->down_via_count[layer];
    RouterVia **vias = up ? t->up_vias[layer] : t->down_vias[layer];
    // Every via of the layer lands on the same point.
    unsigned landed = 0;
    bool stepped = false;
    for (int i = 1; i <= count; i++) {
      RouterVia *v = vias[i];
      if (v->flags & RVIA_NOT_DEFAULT) continue;
      // A via stacked on the arrival via: up needs a top-of-stack via, down
      // needs the arrival via to be one.
      if (t->top_of_stack_vias && n->parent && n->via) {
        bool top = up ? (v->flags & RVIA_TOP_OF_STACK) : (n->via->flags & RVIA_TOP_OF_STACK);
        if (!top) continue;
      }
      if (!stepped) landed = probe_step(&step, &to, s), stepped = true;
      GRIDPROBE p{n->loc, d, 0, v};
      if (action == GR_EXPAND_CREATE && !deferred) {
        create_checked(s, n, p, to, landed, adding);
        continue;
      }
      unsigned w = probe_check(&p, s, deferred, to, landed);
      if (allowed(w)) accepted(s, n, p, w, deferred, action);
    }
  }
}

int astar_targets_closed(ASTAR *s, int budget) {
  // Moves that jump over illegal points may end where no single step does.
  if (umodeG & 0x2000) return 0;
  RouterTech *t = tech();
  std::unordered_set<int32_t> sources, reached;
  for (ASTARNODE *src : s->sources.nodes) sources.insert(rgridGetGrid(&src->loc)->serial);
  std::vector<UGRL> todo;
  for (ASTARNODE *n : s->targets.nodes) {
    if (sources.count(rgridGetGrid(&n->loc)->serial)) return 0;
    if (reached.insert(rgridGetGrid(&n->loc)->serial).second) todo.push_back(n->loc);
  }
  ASTARNODE *best = s->best;
  s->best = nullptr;  // no path behind the moves
  bool open = false;
  // The moves from `from` in the direction (each via of `vias` for a layer
  // change) that land on `to`: when one is legal, a source ends the walk
  // and another point in the window joins the points to look from.
  auto enters = [&](const UGRL &from, int direction, RouterVia **vias, int count, const UGRL &to) {
    RGRIDPOINT *fp = rgridExists(&from);
    if (!fp || reached.count(fp->serial)) return;
    bool source = sources.count(fp->serial) != 0;
    if (!source && !astar_in_window(s, from)) return;
    GRIDPROBE p{from, direction, 0, nullptr};
    UGRL at = from;
    if (!allowed(tokenProbe(&p, &at, s)) || at.layer != to.layer || at.row != to.row || at.col != to.col) return;
    bool legal = false;
    if (!vias) legal = allowed(rgridPointLegal(s, &from, &at, nullptr));
    for (int i = 1; i <= count && !legal; i++)
      legal = !(vias[i]->flags & RVIA_NOT_DEFAULT) && allowed(rgridPointLegal(s, &from, &at, vias[i]));
    if (!legal) return;
    if (source) open = true;
    reached.insert(fp->serial);
    todo.push_back(from);
  };
  // The via moves from the points of the layer near `to`: a via lands
  // within half a pitch of either layer of its start.
  auto by_via = [&](const UGRL &to, int layer, int direction) {
    if (!routing_layer(layer)) return;
    int count = direction == GR_UP ? t->up_via_count[layer] : t->down_via_count[layer];
    RouterVia **vias = direction == GR_UP ? t->up_vias[layer] : t->down_vias[layer];
    RGRL c = ugrl2rgrl(&to);
    double rx = std::max(ginfoG->x_step[layer], ginfoG->x_step[to.layer]);
    double ry = std::max(ginfoG->y_step[layer], ginfoG->y_step[to.layer]);
    UGRL lo = rgrl2ugrl_op({layer, c.x - rx, c.y - ry}, 2), hi = rgrl2ugrl_op({layer, c.x + rx, c.y + ry}, 1);
    for (int row = std::max(lo.row, 1); row <= std::min(hi.row, rgridMaxRows(layer)) && !open; row++)
      for (int col = std::max(lo.col, 1); col <= std::min(hi.col, rgridMaxCols(layer)) && !open; col++)
        enters({layer, row, col}, direction, vias, count, to);
  };
  static constexpr int kBack[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // the start of each move
  while (!todo.empty() && !open && static_cast<int>(reached.size()) <= budget) {
    UGRL to = todo.back();
    todo.pop_back();
    for (int d = GR_NORTH; d <= GR_WEST && !open; d++)
      enters({to.layer, to.row + kBack[d][0], to.col + kBack[d][1]}, d, nullptr, 0, to);
    if (!open && to.layer > 1) by_via(to, to.layer - 1, GR_UP);
    if (!open && to.layer < t->nrouting) by_via(to, to.layer + 1, GR_DOWN);
  }
  s->best = best;
  return open || !todo.empty() ? 0 : static_cast<int>(reached.size());
}

ASTARNODE *astar_merge(ASTARNODE *a, ASTARNODE *t, double *cost) {
  if (!a->parent) {
    t->parent = a;
    *cost = a->g + t->conn;
    return t;
  }
  if (!(a->flags & ASN_MERGED)) {
    a->conn += t->conn;
    if (a->flags & ASN_STALE)
      asnGetG(a);
    else
      a->g += t->conn;
    GridPiece **end = &a->pieces;
    while (*end) end = &(*end)->next;
    for (const GridPiece *q = t->pieces; q; q = q->next) {
      *end = new GridPiece{q->rect, q->via, nullptr};
      end = &(*end)->next;
    }
    a->flags |= ASN_MERGED;
    a->object = t->object;
  }
  *cost = a->g;
  return a;
}
