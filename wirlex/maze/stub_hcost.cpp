// Stand-ins for the closest-goal estimate until it lands: no estimate.
#include <algorithm>

#include "maze.h"

// Reports a zero route estimate and no closest goal; only goal_gap_distance measures anything.
void hcost_init() {}
void hcost_init_targets(YRBTREE *) {}
double calc_route_hcost(EXPAND *, YHASH *, bool) { return 0.0; }
GOAL *find_closest_goal(EXPAND *, YRECT *, YRECT *, double *distance) {
  if (distance) *distance = MAZE_INF;
  return nullptr;
}
double closest_goal_distance(YKDTREE *, YRECT *) { return MAZE_INF; }
double goal_gap_distance(GOAL *goal, YRECT *b) {
  const YRECT &g = goal->rect;
  // Overlap gives a negative gap, clamped below: spans 0-4 and 7-9 give 3; 0-4 and 2-9 give -2,
  // counted as 0.
  double dx = std::max(g.x1, b->x1) - std::min(g.x2, b->x2), dy = std::max(g.y1, b->y1) - std::min(g.y2, b->y2);
  return std::max(dx, 0.0) + std::max(dy, 0.0);
}
