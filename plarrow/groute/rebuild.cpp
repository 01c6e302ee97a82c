// Rebuilding the trees of marked nets over their pins: the ports the old
// segments joined stay joined, as one group each, and every group gets a
// spanning tree of its pins' ports (Steiner points left out) that prefers
// to stay in one region and not to cross rows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "sapad.h"
#include "ymessage.h"

namespace {

constexpr int RMODE_CORE_COST = 0x10000;

struct PORTKEY {
  YGPIN *node;
  int port;
};

std::string node_name(YGPIN *n) {
  if (n->inst && !is_steiner(n)) return n->inst->name ? n->inst->name : "";
  char text[64];
  snprintf(text, sizeof text, "stpt%d.%d", pgpin(n)->x, pgpin(n)->y);
  return text;
}

const char *port_name(YGPIN *n, int i) {
  const YPORT *p = n->inst && !is_steiner(n) ? Ypin_to_port(n, i) : nullptr;
  return p && p->name ? p->name : "";
}

// The order of ports: of one node by number, else by instance, model pin,
// port number and port name; only two over-the-cell feed pins may have all
// of these equal, and they go by row and place.
int compare_ports(const PORTKEY &a, const PORTKEY &b) {
  if (a.node == b.node) return a.port - b.port;
  if (int c = node_name(a.node).compare(node_name(b.node))) return c;
  const char *ma = a.node->mpin && a.node->mpin->name ? a.node->mpin->name : "";
  const char *mb = b.node->mpin && b.node->mpin->name ? b.node->mpin->name : "";
  if (int c = std::strcmp(ma, mb)) return c;
  if (a.port != b.port) return a.port - b.port;
  if (int c = std::strcmp(port_name(a.node, a.port), port_name(b.node, b.port))) return c;
  if (otc_pin(a.node) && otc_pin(b.node)) {
    if (pgpin(a.node)->row != pgpin(b.node)->row) return pgpin(a.node)->row - pgpin(b.node)->row;
    return pgpin(a.node)->x - pgpin(b.node)->x;
  }
  Ymessage_print(YMSG_ERROR, "compare_ports", "Non-unique ports names cause trouble global routing.\n");
  Ymessage_print2(YMSG_ERROR, "compare_ports", "Offending ports instance:%s model_pin:%s model_port:%s\n",
                  node_name(a.node).c_str(), ma, port_name(a.node, a.port));
  return 0;
}

struct DSET {
  std::vector<int> up;
  int find(int i) {
    while (up[i] != i) i = up[i] = up[up[i]];
    return i;
  }
  void join(int a, int b) { up[find(a)] = find(b); }
};

struct NETPORTS {
  std::vector<PORTKEY> keys;
  std::map<std::pair<YGPIN *, int>, int> index;
  DSET sets;
  int key(YGPIN *node, int port) {
    auto [it, fresh] = index.try_emplace({node, port}, static_cast<int>(keys.size()));
    if (fresh) keys.push_back({node, port}), sets.up.push_back(it->second);
    return it->second;
  }
};

bool real_pin(YGPIN *n) { return !is_steiner(n); }

// A port of a group with its place, region and row, found once.
struct PLACED {
  PORTKEY key;
  int x, y, region, row;
};

PLACED place(const PORTKEY &k) {
  PLACED p{k, 0, 0, 0, pgpin(k.node)->row};
  p.region = find_port_pos(k.node, k.port, &p.x, &p.y);
  return p;
}

// The cost of joining two ports in a tree: their distance, more when they
// lie in different regions or leave the rows (most when the straight way
// crosses rows), and with the core cost on the core's size where the pair
// may not go through the core.
double edge_cost(const PLACED &a, const PLACED &b) {
  double cost = std::abs(a.x - b.x) + std::abs(a.y - b.y);
  if (a.region != b.region || !a.region || (!a.row && !b.row))
    cost += overlaps_rows(a.x, a.y, b.x, b.y, 0) ? 100000 : 10000;
  if ((rmodeG & RMODE_CORE_COST) && !core_route(a.key.node, b.key.node, 0))
    cost += std::max(SAcoreG[1] - SAcoreG[0], SAcoreG[3] - SAcoreG[2]);
  return cost;
}

// Whether a segment's two ports lie in one region: a one-row segment made
// before the regions were rebuilt may have its ends in two channels now.
bool ends_in_one_region(SEGMENT *s, int p1, int p2) {
  int x, y;
  const int r = find_port_pos(s->node1, p1, &x, &y);
  return r && r == find_port_pos(s->node2, p2, &x, &y);
}

void rebuild_net(int net) {
  NETPORTS ports;
  struct RUN {
    int lo, hi, key;
  };
  std::map<int, std::vector<RUN>> one_region;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    int p1, p2;
    segment_ports(s, &p1, &p2);
    if (!p1 || !p2) Ymessage_print(YMSG_ERROR, "add_to_route_set", "Port should not be zero\n");
    const int k1 = ports.key(s->node1, p1), k2 = ports.key(s->node2, p2);
    ports.sets.join(k1, k2);
    if ((s->flags & (SEG_ONE_ROW | SEG_LADDER)) == SEG_ONE_ROW && real_pin(s->node1) && real_pin(s->node2) &&
        ends_in_one_region(s, p1, p2)) {
      int lo, hi, layer;
      if (int r = find_segment_region(s, &lo, &hi, &layer, 1)) one_region[r].push_back({std::min(lo, hi), std::max(lo, hi), k1});
    }
  }
  // One-region segments that overlap in their region join their groups.
  for (auto &[region, runs] : one_region) {
    std::sort(runs.begin(), runs.end(), [](const RUN &a, const RUN &b) { return a.lo < b.lo; });
    for (size_t i = 1, reach = 0; i < runs.size(); i++) {
      if (runs[i].lo <= runs[reach].hi) ports.sets.join(runs[i].key, runs[reach].key);
      if (runs[i].hi > runs[reach].hi) reach = i;
    }
  }
  while (SEGMENT *s = netsegHeadG[net]) delete_seg(s, 1);

  std::map<int, std::vector<int>> groups;
  for (int k = 0; k < static_cast<int>(ports.keys.size()); k++)
    if (real_pin(ports.keys[k].node)) groups[ports.sets.find(k)].push_back(k);
  std::vector<int> order;
  for (auto &[rep, members] : groups) order.push_back(rep);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return compare_ports(ports.keys[a], ports.keys[b]) < 0; });
  // Pins joined so far, so that a tree edge between two ports of one pin
  // (or of pins already joined) adds nothing.
  std::map<YGPIN *, int> pin_index;
  DSET pins;
  auto pin_of = [&](YGPIN *n) {
    auto [it, fresh] = pin_index.try_emplace(n, static_cast<int>(pins.up.size()));
    if (fresh) pins.up.push_back(it->second);
    return it->second;
  };
  for (int rep : order) {
    const size_t n = groups[rep].size();
    if (n < 2) continue;
    std::vector<PLACED> g;
    for (int k : groups[rep]) g.push_back(place(ports.keys[k]));
    // Prim's algorithm from the group's first port.
    std::vector<double> best(n, 1e300);
    std::vector<int> from(n, -1);
    std::vector<char> in(n, 0);
    best[0] = 0;
    for (size_t step = 0; step < n; step++) {
      size_t u = n;
      for (size_t i = 0; i < n; i++)
        if (!in[i] && (u == n || best[i] < best[u])) u = i;
      in[u] = 1;
      if (from[u] >= 0) {
        const PLACED &a = g[from[u]], &b = g[u];
        const int pa = pin_of(a.key.node), pb = pin_of(b.key.node);
        if (pins.find(pa) != pins.find(pb)) {
          pins.join(pa, pb);
          SEGMENT *seg = make_segment(a.key.node, a.key.port, b.key.node, b.key.port);
          if (a.region && a.region == b.region && a.row && a.row == b.row)
            seg->flags |= SEG_ONE_ROW;
          else
            seg->flags &= ~SEG_ONE_ROW;
          seg->flags |= SEG_SOLID;
        }
      }
      for (size_t i = 0; i < n; i++)
        if (!in[i]) {
          const double c = edge_cost(g[u], g[i]);
          if (c < best[i]) best[i] = c, from[i] = static_cast<int>(u);
        }
    }
  }
  void *where = nullptr;
  if (check_net_connectivity(net, &where, 0) == 1)
    Ymessage_print2(YMSG_ERROR, "rebuild_steiner_trees", "Cycle detected in net:%d\n", net);
}

bool excluded(int net) { return netarrayG[net]->flags & (NET_NO_ROUTE | NET_FIXED_ROUTING); }

}  // namespace

void rebuild_steiner_trees(int all, int clear) {
  if (!netsegHeadG) return;
  int marked = 0;
  for (int net = 1; net <= numnetsG; net++) {
    if (all) pnet(net)->changed = 1;
    marked += pnet(net)->changed != 0;
  }
  std::fprintf(stderr, "Reconstructing %d out of %ld nets...\n", marked, static_cast<long>(numnetsG));
  for (int net = 1; net <= numnetsG; net++) {
    if (!pnet(net)->changed) continue;
    if (!excluded(net) && netsegHeadG[net]) rebuild_net(net);
    if (clear) pnet(net)->changed = 0;
  }
}

void reset_adjacency_lists() {
  if (!netsegHeadG) return;
  for (int net = 1; net <= numnetsG; net++) {
    if (!pnet(net)->changed) continue;
    for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) free_adjacency(p);
    for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next) free_adjacency(c->node);
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
      add_adj(s->node1, s);
      add_adj(s->node2, s);
    }
  }
}
