// Antenna repair by rerouting: along each driver-to-gate path of a violating
// net the metal is summed per layer from the gate outward; where a layer's
// allowance would be reached, the last long wire piece on that layer is cut
// and the cut bridged through the net's highest layer, so that the gate
// meets the long lower metal only once the upper layer is there.
#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

#include "verify.h"
#include "maze.h"
#include "net_groups.h"
#include "repair.h"
#include "route.h"
#include "ymessage.h"

namespace {

TILEDATA *data_of(YTILE *t) { return static_cast<TILEDATA *>(t->data); }

// Calls fn(tile, rectangle) for every tile of the plane overlapping the area.
template <typename F>
void each_tile(YTILEPLANE *plane, YRECT area, F fn) {
  for (YTILE *t = plane ? Ytile_enumerate(plane, &area, nullptr) : nullptr; t; t = Ytile_enumerate(plane, &area, t)) {
    YRECT r;
    Ytile_rect_orient(plane, t, &r);
    fn(t, r);
  }
}

double area_of(const YRECT &r) { return (r.x2 - r.x1) * (r.y2 - r.y1); }
bool wider_than_tall(const YRECT &r) { return r.x2 - r.x1 > r.y2 - r.y1; }
YRECT grown(const YRECT &r, double dx, double dy) { return {r.x1 - dx, r.y1 - dy, r.x2 + dx, r.y2 + dy}; }
// The sum of the x gap and the y gap between two rectangles (0 where they overlap).
double clearance(const YRECT &a, const YRECT &b) {
  return std::max({0.0, a.x1 - b.x2, b.x1 - a.x2}) + std::max({0.0, a.y1 - b.y2, b.y1 - a.y2});
}

// A bit of the router's mode word held for a scope.
struct ModeHeld {
  int &word;
  int bit;
  bool was;
  ModeHeld(int &w, int b) : word(w), bit(b), was((w & b) != 0) { word |= bit; }
  ~ModeHeld() {
    if (!was) word &= ~bit;
  }
};

void add_goal(YRBTREE *tree, YTILE *tile) {
  if (GOAL *g = tile ? new_goal(tile) : nullptr)
    if (!Yrbtree_insertIfUnique(tree, g)) free_goal(g);
}

// One search of the net from the real tile `from` to the real tile `to`;
// its path painted into the real planes, or null.
ClSegment *search_between(int net, YTILE *from, YTILE *to) {
  routing_netG = net;
  repaint_net(net, 0x209, nullptr);
  illegal_paint_obstacles(illegalG);
  YRBTREE *sources = new_goal_tree(), *targets = new_goal_tree();
  add_goal(sources, from);
  add_goal(targets, to);
  ClSegment *path = nullptr;
  if (Yrbtree_size(sources) && Yrbtree_size(targets)) {
    preroute_process_tiles(sources, targets, net);
    MAZECTX ctx{};
    ctx.flood_threshold = flood_thresholdG;
    ctx.sources = sources;
    ctx.targets = targets;
    ctx.net = net;
    YHEAPSIMPD *open = new_open_set();
    path = mz_search(&ctx, open, 0);
    free_open_set(open);
  }
  free_goal_tree(sources);
  free_goal_tree(targets);
  return path;
}

YTILE *net_tile_at(int layer, const YRECT &r, int net) {
  YRECT q = r;
  return tile_get_best(PLANE_REAL, layer, &q, tiledata(TD_METAL, layer, net));
}

// The tiles of the net's group that holds `start`.
std::vector<YTILE *> group_of(int net, YTILE *start) {
  std::vector<YTILE *> tiles;
  YHASH *groups = trace_net_routes(netarrayG[net], net, nullptr, 0);
  for (void *h = groups ? Yhash_enumerate(groups, 1) : nullptr; h; h = Yhash_enumerate(groups, 0)) {
    auto *g = static_cast<YHASH *>(h);
    if (!Yhash_find(g, start)) continue;
    for (void *v = Yhash_enumerate(g, 1); v; v = Yhash_enumerate(g, 0)) tiles.push_back(static_cast<YTILE *>(v));
  }
  if (groups) free_groups(groups);
  return tiles;
}

// The antenna findings of the net in the planes as they stand.
int net_antenna_findings(int net) {
  drc_database *store = verify_store_init();
  verify_antenna(rtilesG, store, nullptr, net);
  const int count = verify_drc_database_size(store);
  verify_drc_database_free(store);
  return count;
}

// One landing place tried: up from A to the candidate on T, then from the
// landing down to B, the metal of A's side kept out of the second leg
// below T.  True when both legs are in the real planes.
bool try_candidate(int net, const YRECT &a, const YRECT &b, const YRECT &candidate, int layer, int target) {
  RouterTech *t = router_tech();
  YTILE *from = net_tile_at(layer, a, net);
  YRECT c = candidate;
  const int level = backtrace_set();
  YTILE *to = tile_create_get(PLANE_REAL, target, &c, net, TD_METAL);
  ClSegment *up = from && to ? search_between(net, from, to) : nullptr;
  backtrace_restore(level);
  if (!up) return false;
  // The landing: where the path runs on T (the path goes to the planes,
  // which take it over).
  bool on_target = false;
  YRECT land{};
  for (ClSegment *s = up; s && !on_target; s = s->next)
    if (s->layer == target) {
      land = {std::min(s->x1, s->x2), std::min(s->y1, s->y2), std::max(s->x1, s->x2), std::max(s->y1, s->y2)};
      on_target = true;
    }
  bool ok = !add_centerline_segments(PLANE_REAL, up, net, 1);
  YTILE *landing = on_target ? net_tile_at(target, grown(land, t->eps, t->eps), net) : nullptr;
  from = net_tile_at(layer, a, net);
  if (!ok || !landing || !from) return false;
  // What A reaches below T may not carry the second leg.
  ILLEGAL *forbid = illegal_init();
  forbid->metal = 1;
  for (YTILE *tile : group_of(net, from)) {
    TILEDATA *d = data_of(tile);
    if (!d || d->layer == target || d->layer < 1 || d->layer > t->nrouting) continue;
    YRECT r;
    Ytile_rect_orient(rtilesG[d->layer], tile, &r);
    const double s = t->spacing[d->layer] - t->eps;
    r = grown(r, s, s);
    Ytile_add(illegal_plane(forbid, d->layer), &r, reinterpret_cast<void *>(1));
  }
  ILLEGAL *saved = illegalG;
  illegalG = forbid;
  ClSegment *down = search_between(net, landing, net_tile_at(layer, b, net));
  illegal_free(forbid);
  illegalG = saved;
  return down && !add_centerline_segments(PLANE_REAL, down, net, 1);
}

// The longest-lasting part of the repair: the cut G between the stubs A and
// B on layer L bridged through the target layer T.  On failure the planes
// are as they were.
}  // namespace

bool antenna_route_geom(int net, const YRECT &a, const YRECT &b, const YRECT &gap, int layer, int target) {
  RouterTech *t = router_tech();
  YRECT box{std::min({a.x1, b.x1, gap.x1}), std::min({a.y1, b.y1, gap.y1}), std::max({a.x2, b.x2, gap.x2}),
            std::max({a.y2, b.y2, gap.y2})};
  if (!Ytile_find(rtilesG[layer], (box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2)) return false;
  const int findings = net_antenna_findings(net);
  ModeHeld direct(umodeG, UMODE_FULL_REPAINT);
  if (backtrace_level() >= 0) backtrace_flushG(0);
  const int level = backtrace_set();
  YRECT g = gap;
  tile_create(PLANE_REAL, layer, &g, 0, TD_OBS);
  convert_single_contour(&g, layer, net);
  // Free places on T near the cut, the nearest to both stubs first.
  const double reach = 15 * t->pitch[layer];
  const YRECT window = grown(gap, reach, reach);
  std::vector<std::pair<double, YRECT>> candidates;
  each_tile(ctilesG[target], window, [&](YTILE *c, const YRECT &r) {
    if (c->data) return;
    YRECT q{std::max(r.x1, window.x1), std::max(r.y1, window.y1), std::min(r.x2, window.x2), std::min(r.y2, window.y2)};
    if (q.x1 < q.x2 && q.y1 < q.y2) candidates.push_back({clearance(q, a) + clearance(q, b), q});
  });
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  bool done = false;
  int attempt = -1;
  for (const auto &[key, candidate] : candidates) {
    attempt = backtrace_set();
    if (try_candidate(net, a, b, candidate, layer, target)) {
      done = true;
      break;
    }
    backtrace_restore(attempt);
  }
  routing_netG = 0;
  // The bridge's pads and stubs leave the net gaps narrower than its
  // spacing; the cut itself is as wide as the spacing and stays open.
  if (done) {
    tile_create(PLANE_REAL, layer, &g, 0, 0);
    notch_fill(net, 0, -1, -1, 0, NOTCH_SINGLE_NETS);
  }
  // A bridge whose upper metal gives the gate more than it takes away (or
  // whose fill joined the cut again) is no repair.
  if (done && net_antenna_findings(net) >= findings) {
    backtrace_restore(attempt);
    done = false;
  }
  if (done) {
    backtrace_flush(attempt);
    backtrace_flush(level);
  } else {
    backtrace_restore(level);
  }
  convert_to_contours(nullptr);
  return done;
}

namespace {

// The repair graph: the net's traced tiles, with the pins' tiles as pin
// nodes filed under their pins.
struct Repair {
  AntennaGraph graph;
  std::unordered_map<int, YGPIN *> pin_of;  // node -> pin
  std::vector<std::pair<YGPIN *, std::vector<int>>> drivers, gates;
  int net = 0, target = 0;
};

bool build_repair(int net, Repair &r) {
  r.net = net;
  if (!antenna_build_graph(antenna_build_net_set(net, nullptr), r.graph)) return false;
  RouterTech *t = router_tech();
  for (int node = 0; node < static_cast<int>(r.graph.tiles.size()); node++) {
    const int l = data_of(r.graph.tiles[node])->layer;
    if (l <= t->nrouting) r.target = std::max(r.target, l);
  }
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    if (!p->mpin || (p->mpin->type & 0xf) == 8) continue;
    RouterGpin *rp = rpin(p);
    rp->antenna_layer = 0;
    std::vector<int> nodes;
    for (int i = 1; i <= rp->ntiles; i++) {
      const PinTile &pt = rp->tiles[i];
      if (!pt.data) continue;
      YTILE *under = Ytile_find(rtilesG[pt.data->layer], (pt.rect.x1 + pt.rect.x2) / 2, (pt.rect.y1 + pt.rect.y2) / 2);
      auto it = under ? r.graph.node.find(under) : r.graph.node.end();
      if (it == r.graph.node.end()) continue;
      nodes.push_back(it->second);
      r.pin_of[it->second] = p;
    }
    (antenna_driver_pin(p) ? r.drivers : r.gates).push_back({p, nodes});
  }
  if (r.drivers.empty()) {
    Ymessage_print2(YMSG_WARNING, "antroute_build_graph", "No driver found on net:%s (%d)\n", full_netname(net), net);
    Ymessage_print2(YMSG_WARNING, nullptr, "Antenna processing impossible.\n\n");
    return false;
  }
  return true;
}

// The gap and the two stubs of the candidate piece S, M the node before it
// on the gate's side, and the repair at them.
bool cut_at(const Repair &r, int piece, int before, int layer, double allowance, double accumulated) {
  RouterTech *t = router_tech();
  const YRECT &s = r.graph.rects[piece], &m = r.graph.rects[before];
  const double w = t->width[layer], sp = t->spacing[layer];
  const double slack = allowance - area_of(s) - accumulated;
  const bool along_x = wider_than_tall(s);
  const double lo = along_x ? s.x1 : s.y1, hi = along_x ? s.x2 : s.y2;
  const double mlo = along_x ? m.x1 : m.y1, mhi = along_x ? m.x2 : m.y2;
  auto distance = [&](double v) { return v < mlo ? mlo - v : v > mhi ? v - mhi : 0.0; };
  const bool lower_nearer = distance(lo) <= distance(hi);
  // With slack the gate keeps the piece and the cut goes to its far end;
  // without, to its near end.
  const bool far_end_high = lower_nearer == (slack >= 0);
  const double g1 = far_end_high ? hi - w - sp : lo + w, g2 = g1 + sp;
  if (g1 - w < lo - 1e-9 || g2 + w > hi + 1e-9) return false;
  auto span = [&](double a1, double a2) {
    return along_x ? YRECT{a1, s.y1, a2, s.y2} : YRECT{s.x1, a1, s.x2, a2};
  };
  int target = r.target > layer ? r.target : layer + 1;
  if (target > t->nrouting) return false;
  return antenna_route_geom(r.net, span(g1 - w, g1), span(g2, g2 + w), span(g1, g2), layer, target);
}

// The walk of one path from the gate (first) to the driver (last); true
// when it tried a repair (whose undo may have made the planes anew).
bool process_path(const Repair &r, const std::vector<int> &path, YGPIN *gate) {
  RouterTech *t = router_tech();
  const YPORT *port = antenna_eligible_port(gate->mpin);
  if (!port) {
    Ymessage_print2(YMSG_ERROR, "ant_process_path", "port not associated with global pin.  Please report.\n");
    return false;
  }
  if (port->gate_area <= 0) {
    Ymessage_print2(YMSG_ERROR, "ant_process_path", "port (%s %s %s) does not have valid gate area.\n",
                    gate->inst ? gate->inst->name : "", gate->mpin->name, port->name ? port->name : "");
    return false;
  }
  std::vector<double> sum(static_cast<size_t>(t->nrouting) + 1, 0.0), at_candidate;
  auto allowance = [&](int l) {
    const double q = t->antenna_area_ratio ? t->antenna_area_ratio[l] : 0;
    return q > 0 ? 0.99 * q * port->gate_area : -1;
  };
  int candidate = -1, before = -1;
  for (size_t k = 0; k < path.size(); k++) {
    const int n = path[k];
    TILEDATA *d = data_of(r.graph.tiles[static_cast<size_t>(n)]);
    const int l = d->layer;
    if (l < 1 || l > t->nrouting) continue;
    const YRECT &rect = r.graph.rects[static_cast<size_t>(n)];
    // A long piece is a candidate before its own area counts: a piece
    // that alone passes the allowance is cut next to the gate's side.
    const bool long_piece = std::max(rect.x2 - rect.x1, rect.y2 - rect.y1) > 2 * t->spacing[l] + t->width[l];
    if (k > 0 && !(d->flags & TD_PIN) && long_piece) {
      candidate = n, before = path[k - 1];
      at_candidate = sum;
    }
    sum[static_cast<size_t>(l)] += area_of(rect);
    const double limit = allowance(l);
    if (limit > 0 && sum[static_cast<size_t>(l)] >= limit) {
      if (candidate < 0) return false;
      const int cl = data_of(r.graph.tiles[static_cast<size_t>(candidate)])->layer;
      cut_at(r, candidate, before, cl, allowance(cl), at_candidate[static_cast<size_t>(cl)]);
      return true;
    }
  }
  return false;
}

// Shortest paths from the nodes of a driver: each node's parent toward the
// driver (-1 at the driver) and its distance (-1 unreached).
void shortest_paths(const Repair &r, const std::vector<int> &sources, std::vector<double> &dist, std::vector<int> &parent) {
  const size_t count = r.graph.tiles.size();
  dist.assign(count, -1);
  parent.assign(count, -1);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  for (int s : sources) dist[static_cast<size_t>(s)] = 0, open.push({0, s});
  while (!open.empty()) {
    auto [d, v] = open.top();
    open.pop();
    if (d > dist[static_cast<size_t>(v)]) continue;
    for (auto [w, weight] : r.graph.edges[static_cast<size_t>(v)]) {
      double &to = dist[static_cast<size_t>(w)];
      if (to < 0 || d + weight < to) {
        to = d + weight, parent[static_cast<size_t>(w)] = v;
        open.push({to, w});
      }
    }
  }
}

// Every gate reached from a driver has its path walked; a repair tried
// changes the planes or puts back a copy of them, so the graph is made
// again after it.
void process_gates(Repair &r) {
  std::vector<bool> reached(r.gates.size(), false);
  for (size_t di = 0; di < r.drivers.size(); di++) {
    std::vector<double> dist;
    std::vector<int> parent;
    shortest_paths(r, r.drivers[di].second, dist, parent);
    for (size_t g = 0; g < r.gates.size(); g++) {
      int best = -1;
      for (int n : r.gates[g].second)
        if (dist[static_cast<size_t>(n)] >= 0 && (best < 0 || dist[static_cast<size_t>(n)] < dist[static_cast<size_t>(best)]))
          best = n;
      if (best < 0) continue;
      reached[g] = true;
      std::vector<int> path;
      for (int v = best; v >= 0; v = parent[static_cast<size_t>(v)]) path.push_back(v);
      // The walk starts at the last node of the gate pin's leading run.
      YGPIN *gate = r.gates[g].first;
      size_t first = 0;
      while (first + 1 < path.size() && r.pin_of.count(path[first + 1]) && r.pin_of.at(path[first + 1]) == gate) first++;
      if (!process_path(r, std::vector<int>(path.begin() + static_cast<long>(first), path.end()), gate)) continue;
      Repair again;
      if (!build_repair(r.net, again) || again.drivers.size() != r.drivers.size() || again.gates.size() != r.gates.size())
        return;
      r = std::move(again);
      shortest_paths(r, r.drivers[di].second, dist, parent);
    }
  }
  bool first = true;
  for (size_t g = 0; g < r.gates.size(); g++) {
    if (reached[g]) continue;
    if (first)
      Ymessage_print2(YMSG_ERROR, "antroute_process_gates", "There were unconnected pins on net:%s (%d):\n",
                      full_netname(r.net), r.net);
    first = false;
    YGPIN *p = r.gates[g].first;
    Ymessage_print2(YMSG_ERROR, nullptr, "\t(%s %s)\n", p->inst ? p->inst->name : "unknowns",
                    p->mpin ? p->mpin->name : "unknowns");
  }
}

}  // namespace

void antenna_route_violation(const RouterViolation *v) {
  const int layer = v->rlayer1, net = v->rlayer2;
  if (layer < 1 || layer > router_tech()->nrouting || net < 1 || net > numnetsG) return;
  const double x = (v->x1 + v->x2) / 2, y = (v->y1 + v->y2) / 2;
  YTILE *tile = Ytile_find(rtilesG[layer], x, y);
  if (!tile) {
    Ymessage_print2(YMSG_ERROR, "antenna_route_violation", "Could not find geometry @ (%s,%s) on layer %s\n",
                    verify_length(x).c_str(), verify_length(y).c_str(), router_layer_name(layer));
    return;
  }
  if (!tile->data) return;
  // The metal joined to it on its layer must hold routing, not pins alone.
  std::vector<YTILE *> open{tile};
  std::unordered_map<YTILE *, bool> seen{{tile, true}};
  bool routing = false;
  while (!open.empty()) {
    YTILE *at = open.back();
    open.pop_back();
    TILEDATA *d = data_of(at);
    routing |= !(d->flags & TD_PIN);
    YRECT r;
    Ytile_rect_orient(rtilesG[layer], at, &r);
    each_tile(rtilesG[layer], grown(r, 1e-3, 1e-3), [&](YTILE *n, const YRECT &nr) {
      const bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
      if (side && n->data && (data_of(n)->flags & 0xff) < 0x40 && !seen.count(n)) {
        seen[n] = true;
        open.push_back(n);
      }
    });
  }
  if (!routing) {
    Ymessage_print2(YMSG_ERROR, "antenna_route_violation", "Couldn't find net tiles. Please report.\n");
    return;
  }
  Repair r;
  if (build_repair(net, r)) process_gates(r);
}

namespace {
Repair *kept_graphG;  // the graph of `icantenna graph`
}  // namespace

int antenna_keep_graph(int net) {
  delete kept_graphG;
  kept_graphG = new Repair;
  if (build_repair(net, *kept_graphG)) return static_cast<int>(kept_graphG->graph.tiles.size());
  delete kept_graphG;
  kept_graphG = nullptr;
  return 0;
}
