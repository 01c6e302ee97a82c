// Density zones of the horizontal layers: each zone a maximal group of
// overlapping trunk spans.  Nodes cost more the denser their zones, the
// more tracks, constraints and zones they have, weighted by the four
// factors of the file zone_factors (zone_factors.cpp).
#include <cmath>
#include <map>

#include "channel.h"
#include "planes.h"
#include "ymessage.h"

namespace {

// Sweeps the trunk spans of each horizontal layer from left to right, gathers them into zones,
// prices nodes by those zones and picks the costliest nodes that share none. zone_init with build
// set has to run first: span_events feeds build_zones, which fills zonesS, first_zoneS and
// last_zoneS, and max_densityS is set last. zone_node_cost reads that shared state, and zone_nodes
// takes its weights from zone_node_cost.
double max_densityS = 0;

struct SpanEvent {
  double x, other;
  int start, node;
};
struct Zone {
  double x1 = 0, x2 = 0, density = 0, best = 0;
  int best_node = 0;
  std::vector<int> nodes;  // sorted by node index
};
// Per horizontal layer index: zones 0..count (zone 0 empty).
std::vector<std::vector<Zone>> zonesS;
// First and last zone of a node, indexed by node number; 0 means no zone, which works because zone
// 0 holds no nodes.
std::vector<int> first_zoneS, last_zoneS;

// Follows the group links to the first member with an entry in edges[2], and falls back to node
// itself when the chain ends or closes without one. The guard bounds links that loop without
// returning to node.
int group_leader(int node) {
  for (int m = node, guard = numnodesG + 1; m && guard-- > 0; m = nodesG[m]->group) {
    if (!nodesG[m]->edges[2].empty()) return m;
    if (nodesG[m]->group == node) break;
  }
  return node;
}

void add_span(std::vector<SpanEvent> &events, double x1, double x2, int node) {
  events.push_back({x1, x2, 1, node});
  events.push_back({x2, x1, 0, node});
}

std::vector<SpanEvent> span_events(int L) {
  std::vector<SpanEvent> events;
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *rn = rnet(net);
    std::vector<SUBNET *> on;
    // Counts grouped nodes on whatever layer plus the trunks on L, so a grouped trunk on L counts
    // twice; below 2 leaves a lone ungrouped trunk, which needs no cutting.
    int count = 0;
    for (int k = 1; k <= rn->nsubnets; k++) {
      SUBNET *s = subnetsG[rn->subnets[k]];
      if (!s || s->node < 1 || s->node > numnodesG) continue;
      if (nodesG[s->node]->group) count++;
      if (s->trunk_layer != L || s->length == 0) continue;
      on.push_back(s);
      count++;
    }
    if (on.empty()) continue;
    if (count < 2) {
      for (SUBNET *s : on) add_span(events, s->xmin, s->xmax, s->node);
      continue;
    }
    std::sort(on.begin(), on.end(), [](SUBNET *a, SUBNET *b) { return a->xmin < b->xmin; });
    // Disjoint spans of the net on L, each cut into pieces between pins.
    size_t i = 0;
    while (i < on.size()) {
      size_t j = i;
      double lo = on[i]->xmin, hi = on[i]->xmax;
      while (j + 1 < on.size() && on[j + 1]->xmin <= hi) hi = std::max(hi, on[++j]->xmax);
      double open_lo = 0, open_hi = 0;
      int open = 0;
      for (size_t k = i; k <= j; k++) {
        SUBNET *s = on[k];
        // Later pieces start 1.0 further right because build_zones takes touching ends as an
        // overlap: pieces 0 to 10 and 10 to 20 become 0 to 10 and 11 to 20, and 10 < 11 opens a
        // new zone.
        double a = std::fabs(s->xmin - lo) < kChannelEqual ? lo : s->xmin + 1.0;
        double b = s->xmax;
        if (!nodesG[s->node]->group) {
          if (open) add_span(events, open_lo, open_hi, open), open = 0;
          add_span(events, a, b, s->node);
        } else if (open && group_leader(s->node) == open) {
          open_hi = std::max(open_hi, b);
        } else {
          if (open) add_span(events, open_lo, open_hi, open);
          open = group_leader(s->node), open_lo = a, open_hi = b;
        }
      }
      if (open) add_span(events, open_lo, open_hi, open);
      i = j + 1;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const SpanEvent &a, const SpanEvent &b) { return a.x < b.x; });
  return events;
}

void build_zones(int h) {
  RouterTech *t = router_tech();
  int L = t->horizontal_layers[h];
  std::vector<SpanEvent> events = span_events(L);
  std::vector<Zone> &zones = zonesS[h];
  zones.assign(1, Zone{});
  std::vector<std::vector<SpanEvent>> members(1);
  // L0 is the rightmost start so far and B the leftmost end noted for the current zone; with both
  // at -kChannelFar the first start opens zone 1.
  double L0 = -kChannelFar, B = -kChannelFar;
  for (size_t i = 0; i < events.size();) {
    size_t j = i;
    while (j + 1 < events.size() && std::fabs(events[j + 1].x - events[j].x) < kChannelEqual) j++;
    for (size_t k = i; k <= j; k++) {
      const SpanEvent &e = events[k];
      if (e.start && e.x > L0) L0 = e.x;
      // A start beyond a noted end begins a new zone. With spans P 0 to 10, Q 5 to 20 and R 15 to
      // 30, the start at 15 lies past the end at 10, so zone 1 holds P and Q, and zone 2 holds Q
      // and R.
      if (B < L0) {
        Zone z;
        z.x1 = z.x2 = events[i].x;
        // The whole batch of near-equal positions moves in at once, hence the break below; spans
        // of the old zone that reach this far come along.
        std::vector<SpanEvent> held(events.begin() + static_cast<long>(i), events.begin() + static_cast<long>(j) + 1);
        for (const SpanEvent &p : members.back())
          if (p.start && p.other >= events[i].x) held.push_back(p);
        B = kChannelFar;
        for (size_t m = i; m <= j; m++) B = std::min(B, events[m].start ? events[m].other : events[m].x);
        zones.push_back(z);
        members.push_back(held);
        break;
      }
      if (!e.start && e.x < B) B = e.x;
      members.back().push_back(e);
      zones.back().x2 = std::max(zones.back().x2, e.x);
    }
    i = j + 1;
  }
  for (size_t k = 1; k < zones.size(); k++) {
    Zone &z = zones[k];
    for (const SpanEvent &e : members[k]) z.nodes.push_back(e.node);
    std::sort(z.nodes.begin(), z.nodes.end());
    z.nodes.erase(std::unique(z.nodes.begin(), z.nodes.end()), z.nodes.end());
    for (int n : z.nodes) {
      if (static_cast<size_t>(n) >= first_zoneS.size()) continue;
      if (!first_zoneS[n]) first_zoneS[n] = static_cast<int>(k);
      last_zoneS[n] = static_cast<int>(k);
    }
    z.density = horizontal_density(z.x1, z.x2, L);
  }
}

// The level rises as d nears the maximum m, in steps of the pitch p: with m 100 and p 10, d 50
// gives 0, 65 gives 2, 85 gives 5 and 95 gives 10.
int density_level(double m, double d, double p) {
  if (d <= m - 5 * p) return 0;
  if (d <= m - 4 * p) return 1;
  if (d <= m - 3 * p) return 2;
  if (d <= m - 2 * p) return 3;
  if (d <= m - p) return 5;
  return 10;
}

// Rounds away from zero but forgives a tiny surplus: 2.3 gives 3, 2.00005 gives 2 and -2.3 gives
// -3.
double round_away(double t) { return t > 0 ? std::trunc(t + 0.9999) : -std::trunc(0.9999 - t); }

}  // namespace

double zone_init(int build) {
  if (build) {
    RouterTech *t = router_tech();
    if (first_zoneS.empty()) {
      first_zoneS.assign(static_cast<size_t>(numnodesG) + 1, 0);
      last_zoneS.assign(static_cast<size_t>(numnodesG) + 1, 0);
    }
    zonesS.assign(static_cast<size_t>(t->nhorizontal) + 1, {});
    for (int h = 1; h <= t->nhorizontal; h++) build_zones(h);
  }
  max_densityS = calc_maxd(0);
  return max_densityS;
}

void zone_cleanup() {}
void zone_set_max_density() {}

int zone_count(int h) { return h >= 1 && static_cast<size_t>(h) < zonesS.size() ? static_cast<int>(zonesS[h].size()) - 1 : 0; }

double zone_node_cost(int node) {
  CGRAPHNODE *n = nodesG[node];
  SUBNET *s = n->subnet;
  if (!s || static_cast<size_t>(node) >= first_zoneS.size()) return 0;
  RouterTech *t = router_tech();
  int L = s->trunk_layer;
  double p = L >= 1 && L <= t->nrouting ? t->pitch[L] : 1;
  double density = 0;
  int h = L >= 1 && L <= t->nrouting && (t->direction[L] & 1) ? t->horizontal_pos[L] : 0;
  int zones = 0;
  if (!h || static_cast<size_t>(h) >= zonesS.size()) {
    Ymessage_print2(YMSG_ERROR, "density_cost", "Layer error\n");
  } else if (first_zoneS[node]) {
    const std::vector<Zone> &z = zonesS[h];
    for (int k = first_zoneS[node]; k <= last_zoneS[node]; k++) density += density_level(max_densityS, z[k].density, p);
    for (size_t k = first_zoneS[node]; k < z.size(); k++)
      if (std::binary_search(z[k].nodes.begin(), z[k].nodes.end(), node)) zones++;
  }
  double tracks = round_away((n->anc_w + n->dec_w) / p);
  double edges = static_cast<double>(n->edges[1].size() + n->edges[2].size());
  return zone_factor(1) * density + zone_factor(2) * tracks + zone_factor(3) * edges + zone_factor(4) * zones;
}

std::vector<int> zone_nodes(const std::vector<int> &set) {
  RouterTech *t = router_tech();
  int L = 0;
  for (int n : set)
    if (SUBNET *s = nodesG[n]->subnet) L = L ? std::min(L, s->trunk_layer) : s->trunk_layer;
  int h = L >= 1 && L <= t->nrouting && (t->direction[L] & 1) ? t->horizontal_pos[L] : 0;
  std::vector<int> result;
  if (!h || static_cast<size_t>(h) >= zonesS.size()) return result;
  std::vector<Zone> &zones = zonesS[h];
  std::map<int, double> cost;
  for (int n : set)
    if (nodesG[n]->subnet) cost[n] = zone_node_cost(n);
  auto cost_of = [&](int n) {
    auto it = cost.find(n);
    return it == cost.end() ? 0.0 : it->second;
  };
  // best of a zone is the highest cost of compatible nodes ending by it. Let P span zone 1, Q
  // zones 1 to 2 and R zone 2, with costs 3, 4 and 2: zone 1 gets 3, zone 2 weighs 0 + 4 against 3
  // + 2 and takes 5, and the walk back yields R, then P.
  zones[0].best = 0, zones[0].best_node = 0;
  for (size_t j = 1; j < zones.size(); j++) {
    zones[j].best = zones[j - 1].best, zones[j].best_node = zones[j - 1].best_node;
    for (int n : zones[j].nodes) {
      // A node is weighed at its last zone, when the best before its first zone is already final.
      if (static_cast<size_t>(n) >= last_zoneS.size() || last_zoneS[n] != static_cast<int>(j)) continue;
      double v = zones[first_zoneS[n] - 1].best + cost_of(n);
      if (v >= zones[j].best) zones[j].best = v, zones[j].best_node = n;
    }
  }
  for (int k = static_cast<int>(zones.size()) - 1, n = zones[k].best_node; k > 0 && n;) {
    // Nodes outside the set weigh 0 yet can win a tie, so they are dropped here.
    if (cost.count(n)) result.push_back(n);
    k = first_zoneS[n] - 1;
    n = k > 0 ? zones[k].best_node : 0;
  }
  std::sort(result.begin(), result.end());
  return result;
}
