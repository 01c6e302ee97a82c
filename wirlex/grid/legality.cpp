// Whether a gridded step from one grid location to a neighbouring one is
// legal for a net: the result word's hard bits end the step, its soft bits
// name other nets' wires and vias in the way (collected when the search may
// rip them up).
#include "search.h"

namespace {

bool other_net(const ASTAR *state, int net) {
  if (net == state->net) return false;
  return !((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(net, state->net));
}

bool banned(const ASTAR *state, int net) {
  return state->banned && (state->banned[net / 32] & (1u << (net % 32)));
}

bool same_place(const UGRL &a, const UGRL &b) { return a.layer == b.layer && a.row == b.row && a.col == b.col; }

// The vias of other nets within the layer's wire-via distance of g along one
// axis: k = 1 .. steps - 1 points each way.
unsigned via_scan(ASTAR *state, const UGRL *g, bool rows, unsigned ahead, unsigned behind) {
  const char *axis = rows ? "y" : "x";
  int steps = grid_table(ginfoG->wire_via_max, std::to_string(g->layer) + "|" + axis);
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
        if (!via || !other_net(state, net)) continue;
        std::string key = std::to_string(g->layer) + "|" + std::to_string(via->index) + "|" + axis;
        if (grid_table(ginfoG->wire_via_steps, key) > k) result |= sign > 0 ? ahead : behind;
      }
    }
  return result;
}

}  // namespace

unsigned rgridOtherNetsCheck(ASTAR *state, const RGRIDPOINT *p) {
  unsigned result = 0;
  for (int e = 1, n = rgridPointCount(p); e <= n; e++) {
    int net = rgridPointGetNet(p, e);
    if (!other_net(state, net)) continue;
    if (state->ripup && banned(state, net)) return 0x10000000;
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

unsigned rgridPointLegal(ASTAR *state, const UGRL *s, const UGRL *t) {
  ASTARNODE *node = state->best;
  if (node && node->parent && same_place(node->parent->loc, *t)) return 0x8000000;
  RGRIDPOINT *tp = rgridGetGrid(t);
  if (ginfoG->illegal.size() > static_cast<size_t>(t->layer) && ginfoG->illegal[t->layer].count(tp))
    return 0x20000000;
  constexpr unsigned kMarks = GRID_OBSTACLE | GRID_PIN_AREA;
  unsigned result = 0;
  if (s->layer != t->layer) {
    if (tp->flags & GRID_PIN_CUT) return 0x2000000;
    // Until the via shape checks run here, a via beside an obstacle or over a
    // blocked cut is refused outright.
    const UGRL &upper = s->layer > t->layer ? *s : *t;
    const UGRL &lower = s->layer > t->layer ? *t : *s;
    RGRIDPOINT *up = rgridGetGrid(&upper), *down = rgridGetGrid(&lower);
    if ((up->flags & (GRID_OBSTACLE | GRID_VIA_BLOCKED)) || (down->flags & GRID_OBSTACLE)) return 0x2000000;
    for (RGRIDPOINT *p : {up, down}) {
      if (state->skip || !(p->flags & ~kMarks)) continue;
      unsigned found = rgridOtherNetsCheck(state, p);
      if ((found & GRID_HARD) || (found && !state->ripup)) return found;
      result |= p == down && s->layer < t->layer ? found << 7 : found;
    }
    return result | GRID_LEGAL;
  }
  if (tp->flags & GRID_OBSTACLE) return 0x2000000;
  if (!(tp->flags & kMarks) && (router_tech()->direction[t->layer] & 0x20)) return 0x2000000;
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
