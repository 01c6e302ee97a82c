// Whether each net's tree joins all its pins without a cycle, and the
// removal of cycles and duplicate segments from a tree.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Walks a net's segments depth first to tell a cycle from a lost pin, and deletes segments until
// no cycle is left. The walk respects Steiner ports and keeps its visited labels in the mark field
// of the pins, overwriting what was there. A net found to have a cycle goes through the removal
// and is then walked again. The removal builds its own graph from the segment list, without regard
// to ports, and rebuilds it after a cycle edge is deleted.
int port_at(const SEGMENT *s, const YGPIN *node) {
  int p1, p2;
  segment_ports(s, &p1, &p2);
  return s->node1 == node ? p1 : p2;
}

YGPIN *far_end(const SEGMENT *s, const YGPIN *node) { return s->node1 == node ? s->node2 : s->node1; }

const char *user(char *buffer, double v) { return Yscale_out_string(buffer, v, 0); }

struct VISIT {
  YGPIN *node;
  SEGMENT *via;
  int port;  // the port by which a Steiner point was entered, 0 at the start
};

}  // namespace

// The result decides what *where points to: a SEGMENT for 1 (cycle), a YGPIN for 2 (pin not
// reached), null for 0. A cycle ends the walk at once, so a net with both troubles may report just
// the cycle. Level 0 keeps it silent.
int check_net_connectivity(int net, void **where, int level) {
  if (where) *where = nullptr;
  YNET *n = netarrayG[net];
  if (!n->pins || (n->flags & NET_NO_ROUTE)) return 0;
  // Labels: 1 not reached, 0 reached.
  for (YGPIN *p = n->pins; p; p = p->netnext) pgpin(p)->mark = 1;
  for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next) pgpin(c->node)->mark = 1;
  pgpin(n->pins)->mark = 0;
  std::vector<VISIT> stack{{n->pins, nullptr, 0}};
  while (!stack.empty()) {
    const VISIT v = stack.back();
    stack.pop_back();
    for (ADJ *a = pgpin(v.node)->adj; a; a = a->next) {
      SEGMENT *s = a->seg;
      // Compares segments, not nodes, so a second segment between the same two pins still counts
      // as a cycle.
      if (s == v.via) continue;
      // A Steiner point entered by one port is left by that port alone; pins reachable just
      // through its other port end up as lost.
      if (v.port && is_steiner(v.node) && port_at(s, v.node) != v.port) continue;
      YGPIN *other = far_end(s, v.node);
      if (pgpin(other)->mark == 0) {
        if (level) {
          char a1[64], a2[64], a3[64], a4[64];
          Ymessage_print2(level, "check_net_connectivity", "there is a cycle in net %d\n", net);
          Ymessage_print2(level, "check_net_connectivity", "The cycle is detected at segment (%s,%s) - (%s,%s)\n",
                          user(a1, pgpin(s->node1)->x), user(a2, pgpin(s->node1)->y), user(a3, pgpin(s->node2)->x),
                          user(a4, pgpin(s->node2)->y));
        }
        if (where) *where = s;
        return 1;
      }
      // Labelled when pushed, not when popped, so a second way to a node still waiting on the
      // stack is caught.
      pgpin(other)->mark = 0;
      stack.push_back({other, s, port_at(s, other)});
    }
  }
  for (YGPIN *p = n->pins; p; p = p->netnext) {
    if (pgpin(p)->mark == 0) continue;
    if (level) {
      char a1[64], a2[64];
      const bool real = p->inst && !is_steiner(p);
      Ymessage_print2(level, "check_net_connectivity", "the connectivity of net %d has been lost\n", net);
      Ymessage_print2(level, "check_net_connectivity", "The loss was detected at pin (%s %s) :(%s,%s)\n",
                      real && p->inst->name ? p->inst->name : "stpt", p->mpin && p->mpin->name ? p->mpin->name : "",
                      user(a1, pgpin(p)->x), user(a2, pgpin(p)->y));
    }
    if (where) *where = p;
    return 2;
  }
  return 0;
}

int check_connectivity() {
  remove_dangling_feedthrus();
  int failing = 0;
  for (int net = 1; net <= numnetsG; net++) {
    const bool fixed = netarrayG[net]->flags & NET_FIXED_ROUTING;
    void *where = nullptr;
    // A net with fixed routing is checked silently and never repaired, but still counts as
    // failing.
    int r = check_net_connectivity(net, &where, fixed ? 0 : YMSG_WARNING);
    if (r == 1 && !fixed) {
      remove_cycles(net, 0);
      r = check_net_connectivity(net, &where, YMSG_ERROR);
      if (!r) Ymessage_print(YMSG_PLAIN, "check_connectivity", "Problem corrected.\n");
    }
    failing += r != 0;
  }
  if (!failing) Ymessage_print(YMSG_PLAIN, "check_connectivity", "All requested nets are connected.\n");
  return failing;
}

void remove_cycles(int net, int depth) {
  // The tree as a graph: a node per segment end, an edge per segment, the
  // segments that join a node to itself or repeat an edge left out (and at
  // the first call deleted).
  std::unordered_map<YGPIN *, int> index;
  // Numbers nodes 0, 1, 2 and so on as they first appear; a known node keeps its number.
  auto node = [&](YGPIN *p) { return index.try_emplace(p, static_cast<int>(index.size())).first->second; };
  struct EDGE {
    SEGMENT *seg;
    int a, b;
  };
  std::vector<EDGE> edges;
  std::vector<SEGMENT *> repeated;
  std::unordered_map<long long, char> joined;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    const int a = node(s->node1), b = node(s->node2);
    // The smaller number goes in the high half, so ends 5 and 2 give the same key as 2 and 5.
    const long long key = static_cast<long long>(std::min(a, b)) << 32 | std::max(a, b);
    if (a == b || !joined.emplace(key, 1).second) {
      repeated.push_back(s);
      continue;
    }
    edges.push_back({s, a, b});
  }
  if (depth == 0)
    for (SEGMENT *s : repeated) delete_seg(s, 1);
  // An edge lies on a cycle exactly when it is no bridge.
  const int nodes = static_cast<int>(index.size());
  std::vector<std::vector<std::pair<int, int>>> around(nodes);
  for (int e = 0; e < static_cast<int>(edges.size()); e++) {
    around[edges[e].a].push_back({edges[e].b, e});
    around[edges[e].b].push_back({edges[e].a, e});
  }
  // order is the visiting number, -1 while unvisited; low is the smallest order a node's subtree
  // reaches by an edge outside the search tree.
  std::vector<int> order(nodes, -1), low(nodes, 0);
  std::vector<char> bridge(edges.size(), 0);
  int counter = 0;
  for (int root = 0; root < nodes; root++) {
    if (order[root] >= 0) continue;
    struct FRAME {
      int node, via;
      size_t next;
    };
    std::vector<FRAME> stack{{root, -1, 0}};
    order[root] = low[root] = counter++;
    while (!stack.empty()) {
      FRAME &f = stack.back();
      if (f.next < around[f.node].size()) {
        auto [to, e] = around[f.node][f.next++];
        if (e == f.via) continue;
        if (order[to] < 0) {
          order[to] = low[to] = counter++;
          // This push may move the stack's storage, so f must not be used after it.
          stack.push_back({to, e, 0});
        } else {
          low[f.node] = std::min(low[f.node], order[to]);
        }
        continue;
      }
      const FRAME done = f;
      stack.pop_back();
      if (stack.empty()) break;
      low[stack.back().node] = std::min(low[stack.back().node], low[done.node]);
      // With a triangle 0-1-2 and a tail 2-3 visited in that order, low[3] = 3 exceeds order[2] =
      // 2, so the tail is a bridge; low[2] = 0 does not exceed order[1] = 1, so edge 1-2 lies on
      // the cycle.
      if (low[done.node] > order[stack.back().node]) bridge[done.via] = 1;
    }
  }
  SEGMENT *worst = nullptr;
  long best = 0;
  for (size_t e = 0; e < edges.size(); e++) {
    if (bridge[e]) continue;
    const SEGMENT *s = edges[e].seg;
    // The lowest score goes, which is the largest x extent less y extent: 100 by 0 scores INT_MAX
    // - 100 and is deleted before 0 by 100 at INT_MAX + 100. On a tie the earlier segment goes.
    const long score = static_cast<long>(INT_MAX) - std::labs(pgpin(s->node1)->x - pgpin(s->node2)->x) +
                       std::labs(pgpin(s->node1)->y - pgpin(s->node2)->y);
    if (!worst || score < best) worst = edges[e].seg, best = score;
  }
  if (!worst) return;
  delete_seg(worst, 1);
  // Depths 0 to 50 delete one cycle edge each, at most 51 in all, before the error is printed.
  if (depth <= 49) {
    remove_cycles(net, depth + 1);
    return;
  }
  Ymessage_print2(YMSG_ERROR, nullptr, "\nToo many cycles in the net:%s (%d)\n", netarrayG[net]->name, net);
  Ymessage_print(YMSG_ERROR, nullptr, "\nIf incremental mode, delete net from .pin_incr file\n");
}

void remove_overlapped_segments() {
  for (int net = 1; net <= numnetsG; net++) {
    if (netarrayG[net]->flags & NET_NO_ROUTE) continue;
    for (SEGMENT *s = netsegHeadG ? netsegHeadG[net] : nullptr; s; s = s->next) {
      int p1, p2;
      segment_ports(s, &p1, &p2);
      if (!p1 || !p2) Ymessage_print(YMSG_ERROR, "find_net_crossings", "port is 0\n");
    }
  }
}
