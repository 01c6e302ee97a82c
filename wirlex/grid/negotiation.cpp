// The grid's global detail router: every net routed first on its own (as if
// the other nets were absent, each net's wires forgotten by the grid through
// the journal as soon as its paths are kept), then all paths written into
// the grid together; the nets on grid points that several nets share are
// ripped up and rerouted against step costs that grow with the sharing and
// with how often each point was shared before, iteration after iteration,
// until no point is shared or the iteration limit is reached.
#include <algorithm>

#include "grid.h"
#include "maze.h"
#include "pins.h"
#include "route.h"
#include "search.h"
#include "yrandom.h"
#include "ymessage.h"

GridNegotiation *grid_negotiationG;

namespace {

RouterTech *tech() { return router_tech(); }

bool routed_net(int net) {
  RouterNet *n = rnet(net);
  return n->npins > 1 && n->pins && (n->rflags & NET_ROUTE);
}

// Every path of the list freed, the list emptied.
void free_paths(std::vector<RPATH *> &paths) {
  for (RPATH *p : paths) pathFree(p, 0);
  paths.clear();
}

// The net taken off every point of the paths that holds it.
void take_off(const std::vector<RPATH *> &paths, int net) {
  for (RPATH *p : paths)
    for (RPATHNODE *node = p->first; node; node = node->next)
      if (rgridPointContainsNet(node->point, net, nullptr)) grRemoveEntireGrid(node->point, 0xdbffffff, net);
}

// The shared points of the nets' new paths; then one more iteration of
// sharing in the history of every shared point.
void measure(GridNegotiation &s) {
  s.shared.clear();
  for (int net = 1; net <= numnetsG; net++) {
    if (!routed_net(net)) continue;
    for (RPATH *p : s.new_paths[net])
      for (RPATHNODE *n = p->first; n; n = n->next)
        if (rgridPointCalcCongestion(n->point, net) > 0) s.shared.insert(n->point);
  }
  for (const RGRIDPOINT *point : s.shared) s.history[point]++;
}

// Every rerouted net's new paths written into the grid, unjournalled.
void commit(GridNegotiation &s) {
  grBackTraceDisable();
  for (int net : s.nets) {
    if (!rnet(net)->rerouted) continue;
    ROUTEREQ r;
    r.net = net;
    for (RPATH *p : s.new_paths[net]) pathSetBits(p, &r);
  }
  measure(s);
  grBackTraceEnable();
}

// The journal kept as it stands (when a level is open) and switched off.
void flush_journal() {
  if (grBackTraceLevel() >= 0) grBackTraceFlush(0);
  grBackTraceDisable();
}

// The nets on shared points, in net order.
std::vector<int> congested_nets(const GridNegotiation &s) {
  std::vector<int> nets;
  for (const RGRIDPOINT *point : s.shared)
    for (int e = 1, n = rgridPointCount(point); e <= n; e++) nets.push_back(rgridPointGetNet(point, e));
  std::sort(nets.begin(), nets.end());
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
  return nets;
}

void update_weights(GridNegotiation &s) {
  s.history_base += s.history_step;
  s.weight = s.weight != 0 ? s.weight + s.weight_step : 1.0;
}

// One net rerouted against the others: its committed wiring taken off, its
// connections routed again (the paths kept), the grid put back.
void reroute(GridNegotiation &s, int net) {
  const int level = grBackTraceSet();
  RouterNet *n = rnet(net);
  std::vector<RPATH *> &fresh = s.new_paths[net];
  std::vector<RPATH *> copy, taken;
  if (fresh.empty()) {
    if (n->npins < 2 || !n->pins) {
      free_paths(s.old_paths[net]);
      grBackTraceRestore(level);
      return;
    }
    grRipupNet(net, 0, 0, 0, 0, nullptr);
  } else {
    copy = pathsClone(fresh);
    take_off(fresh, net);
  }
  ILLEGAL *illegal = illegal_init();
  taken.swap(fresh);
  const int routed = grNetRoute(net, 0, nullptr, nullptr, illegal, 0, ROUTE_GLOBAL, nullptr, nullptr);
  n->rerouted = 1;
  free_paths(copy);
  if (!routed) {
    Ymessage_print2(YMSG_WARNING, "grGlobalRouteNet", "Net:%d failed routing.\n", net);
    // Its previous wiring stays in the grid, and so do its paths.
    free_paths(fresh);
    fresh.swap(taken);
  } else {
    free_paths(s.old_paths[net]);
    s.old_paths[net].swap(taken);
  }
  grBackTraceRestore(level);
  illegal_discard(illegal);
}

}  // namespace

int rgridPointCalcCongestion(const RGRIDPOINT *p, int net) {
  int count = 0;
  for (int e = 1, n = rgridPointCount(p); e <= n; e++)
    if (!same_or_equivalent_net(rgridPointGetNet(p, e), net)) count++;
  return count;
}

double grGrouteWeight(const GridNegotiation *s, const RGRIDPOINT *p, double step, int congestion) {
  auto it = s->history.find(p);
  const int seen = it == s->history.end() ? 0 : it->second;
  return (step + s->history_base * seen) * (s->weight * (congestion + 1));
}

void grGrouteSavePath(ROUTEREQ *r) {
  if (!r->path) return;
  if (grid_negotiationG)
    grid_negotiationG->new_paths[r->net].push_back(r->path);
  else
    pathFree(r->path, 0);
  r->path = nullptr;
}

int grGroute(ROUTEREQ *r, unsigned *banned, ILLEGAL *illegal) {
  net_install_restrictions(r->net);
  RPATH *path = subnetRoute(r, 1, 0, banned, illegal, nullptr);
  if (path && !path_write_route(path, r, "grGroute")) {
    pathFree(path, 0);
    path = r->path = nullptr;
  }
  net_remove_restrictions(r->net);
  return path ? 1 : 0;
}

int grGlobalDetailRouter(int limit, int keep) {
  if (!ginfoG) return 0;
  tiledata_routing_init(0, 1);
  virtual_pin_assignment(nullptr);
  rmodeG |= RMODE_GLOBAL_DETAIL;
  if (route_neighboursG.drc_database_clean) route_neighboursG.drc_database_clean();
  GridNegotiation s;
  s.new_paths.resize(numnetsG + 1);
  s.old_paths.resize(numnetsG + 1);
  s.history_step = tech()->pitch[1] / 10;
  std::vector<int> order;
  for (int net = 1; net <= numnetsG; net++) order.push_back(net);
  std::stable_sort(order.begin(), order.end(), [](int a, int b) { return sort_by_span(&a, &b, nullptr) < 0; });
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *n = rnet(net);
    if (n->npins <= 1 || !n->pins) continue;
    const bool done = grNetUnconnectedPins(net, 0) == 0 || (n->rflags & 0x2);
    if (done) s.nets.push_back(net);
    n->rerouted = done ? 1 : 0;
  }
  grid_negotiationG = &s;
  const int start = grBackTraceSet();
  multi_ripup_in_progressG = 1;
  // Each net alone: its paths kept, its wires forgotten.
  for (int net : order) {
    RouterNet *n = rnet(net);
    if (!routed_net(net) || n->rerouted) continue;
    const int level = grBackTraceSet();
    ILLEGAL *illegal = illegal_init();
    free_paths(s.new_paths[net]);
    if (grNetRoute(net, 0, nullptr, nullptr, illegal, 0, ROUTE_GLOBAL, nullptr, nullptr)) n->rerouted = 1;
    s.nets.push_back(net);
    grBackTraceRestore(level);
    illegal_discard(illegal);
  }
  grBackTraceRestore(start);
  commit(s);
  gcost_global_cost_enable(&s);
  update_weights(s);
  const bool quiet = (rmodeG & RMODE_SLAVE) && !(rmodeG & 0x1000000);
  umodeG |= 0x10;
  int iteration = 1;
  for (; iteration <= limit; iteration++) {
    if (s.shared.empty()) {
      Ymessage_print2(YMSG_PLAIN, "grGlobalRoute", "Routing converged in %d iterations.\n", iteration - 1);
      break;
    }
    s.nets = congested_nets(s);
    if (!quiet)
      Ymessage_print2(YMSG_PLAIN, nullptr, "Iteration:%3d conflicts:%d routing %d nets...\n", iteration,
                      static_cast<int>(s.shared.size()), static_cast<int>(s.nets.size()));
    if (s.nets.size() > 1) Yacm_random();
    for (int net : s.nets) reroute(s, net);
    flush_journal();
    for (int net : s.nets) {
      std::vector<RPATH *> &old = s.old_paths[net];
      if (old.empty()) {
        rnet(net)->rerouted = 0;
        continue;
      }
      take_off(old, net);
      free_paths(old);
      rnet(net)->rerouted = 1;
    }
    commit(s);
    update_weights(s);
  }
  flush_journal();
  if (iteration > limit && !s.shared.empty()) {
    Ymessage_print2(YMSG_WARNING, "grGlobalRoute", "Routing failed to converge in %d iterations.\n", limit);
    if (!keep)
      for (int net : congested_nets(s)) take_off(s.new_paths[net], net);
  }
  gcost_global_cost_enable(nullptr);
  for (int net = 1; net <= numnetsG; net++) free_paths(s.new_paths[net]), free_paths(s.old_paths[net]);
  grid_negotiationG = nullptr;
  rmodeG &= ~RMODE_GLOBAL_DETAIL;
  umodeG &= ~0x10;
  multi_ripup_in_progressG = 0;
  return 0;
}
