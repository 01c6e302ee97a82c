// The via costs the search charges: whether the vias' costs differ from the
// common via cost, and the cheapest via of each adjacent pair of routing
// layers.
#include <algorithm>
#include <cmath>

#include "maze.h"

void calc_via_costing() {
  RouterTech *t = router_tech();
  bool differ = false;
  for (int i = 1; i < t->nrouting; i++) t->pair_via_cost[i] = MAZE_INF;
  for (int v = 1; v <= t->nvias; v++) {
    const RouterVia *via = t->vias[v];
    if (!via) continue;
    differ = differ || std::fabs(via->cost - via_costG) >= MAZE_EPS;
    int low = std::min(via->lower, via->upper), high = std::max(via->lower, via->upper);
    if (high == low + 1 && low >= 1 && high <= t->nrouting)
      t->pair_via_cost[low] = std::min(t->pair_via_cost[low], via->cost);
  }
  if (differ)
    umodeG |= UMODE_VIA_COSTS_DIFFER;
  else
    umodeG &= ~UMODE_VIA_COSTS_DIFFER;
}
