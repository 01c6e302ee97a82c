// Channel height minimisation: every undirected (horizontal) constraint is
// given a direction so that the channel stays as low as the fixed nodes
// allow.  Subnets of a net in the densest columns are merged first, then
// redundant edges pruned; then a greedy step orients the most critical edge
// and a level step places whole nodes from the top or the bottom, until no
// undirected edge is left.
#include <climits>
#include <cmath>

#include "channel.h"
#include "planes.h"
#include "yarray.h"
#include "ymessage.h"
#include "yscale.h"

namespace {

// Weights closer than kChannelEqual count as the same, so rounding in summed edge weights does not
// split a level in two.
bool equal(double a, double b) { return std::fabs(a - b) < kChannelEqual; }
CGRAPHNODE *node(int i) { return nodesG[i]; }
bool boundary(int i) { return i == top_nodeG || i == bottom_nodeG; }

struct Neighbour {
  int to;
  double weight;
};
// The undirected neighbours of a node, copied: the loops below change the
// edges while they walk them.
std::vector<Neighbour> undirected(int i) {
  std::vector<Neighbour> out;
  for (CGRAPHEDGE *e : node(i)->edges[0]) out.push_back({e->to, e->weight});
  return out;
}

// An undirected edge is stored twice, once in list 0 of either end. Both entries must go together,
// or one node would still see an edge that the other has lost.
void delete_undirected(int u, int v) {
  graph_del_edge(u, v, 0, -1);
  graph_del_edge(v, u, 0, -1);
}

// A directed edge lies in list 1 of the upper node and in list 2 of the lower one, so the list
// index swaps together with the ends.
void delete_vertical(int upper, int lower) {
  graph_del_edge(upper, lower, 1, -1);
  graph_del_edge(lower, upper, 2, -1);
}

// Committed orientation: dir 1 u above v, dir 2 v above u, -1 only deletes.
void orient_edge(int u, int v, double w, int dir) {
  // The undirected pair goes first whatever dir is. With -1 the function stops here, and neither
  // node is marked settled.
  delete_undirected(u, v);
  if (dir == -1) return;
  node(u)->flags[0] |= NA_SETTLED;
  node(v)->flags[0] |= NA_SETTLED;
  if (dir == 1)
    add_vertical_pair(u, v, w, 1, 2, 0, true);
  else
    add_vertical_pair(v, u, w, 1, 2, 0, true);
}

// The weights after a committed change below `lower`.
void refresh(int lower) {
  // A fixed node has no subnet and so starts no weight update, but the pending update list is
  // emptied in either case.
  if (SUBNET *s = node(lower)->subnet) update_vcg(s);
  reset_nodes_to_update();
}

void clear_tentative() {
  // Dropping the two flags is enough. The old t_anc_w and t_dec_w values may stay, because
  // current() reads them only while the flag is set.
  for (int i = 1; i <= numnodesG; i++) node(i)->flags[0] &= ~(NA_TENT_ANC | NA_TENT_DEC);
}

struct Violation {
  int node;
  double weight;
};

// The fixed-constraint walks: `up` checks the top fixed nodes below n
// (ancestor weights pushed down), else the bottom fixed nodes above it.
struct FixedCheck {
  bool up;
  // The node the walk began at. Meeting it again means that the trial edges close a cycle.
  int start = 0;
  // When null, the walk stops at the first violation. When set, the violating direct neighbours of
  // the start node are gathered here.
  std::vector<Violation> *found = nullptr;

  int out_tree() const { return up ? 1 : 2; }
  int in_tree() const { return up ? 2 : 1; }
  int fixed_kind() const { return up ? NODE_FIX_TOP : NODE_FIX_BOTTOM; }
  int flag() const { return up ? NA_TENT_ANC : NA_TENT_DEC; }
  double &tentative(CGRAPHNODE *n) const { return up ? n->t_anc_w : n->t_dec_w; }
  double committed(const CGRAPHNODE *n) const { return up ? n->anc_w : n->dec_w; }
  // A weight raised earlier in the same walk takes precedence over the committed one, so a second
  // path is measured against the first.
  double current(CGRAPHNODE *n) const { return n->flags[0] & flag() ? tentative(n) : committed(n); }

  // Tells whether pushing weight x into node i ends in a violation. Say i is committed at 10. A
  // path arriving with 12 stores 12 as tentative and goes on to the next nodes, while a later path
  // arriving with 11 stops at once, since 11 <= 12 can raise nothing further on.
  bool recurse(int i, double x, int depth) {
    CGRAPHNODE *n = node(i);
    if (i == start) {
      Ymessage_print2(YMSG_ERROR, up ? "verify_fixT" : "verify_fixB", "Cycle occurs on node:%d\n", i);
      return true;
    }
    // A fixed node cannot move, so its committed weight is a limit: reaching it exactly is
    // allowed, exceeding it is a violation. The walk does not go past it.
    if (n->kind == fixed_kind()) return x > committed(n);
    // The depth limit ends walks caught in a cycle that does not pass through the start node,
    // where x would otherwise keep growing.
    if (x <= current(n) || depth > numnodesG) return false;
    tentative(n) = x;
    n->flags[0] |= flag();
    return walk(i, x, depth);
  }
  bool walk(int i, double value, int depth) {
    std::vector<std::pair<int, double>> next;
    // Edges with a negative weight take no part in the walk.
    for (CGRAPHEDGE *e : node(i)->edges[out_tree()])
      if (e->weight >= 0) next.emplace_back(e->to, e->weight);
    int count = 0;
    for (auto [to, w] : next) {
      if (!recurse(to, value + w, depth + 1)) continue;
      if (!found || depth > 0) return true;
      // The entry names the neighbour of the start node, not the fixed node further on that was
      // pushed too far. iterate_edge_of_node needs it that way to find the edge to flip.
      found->push_back({to, committed(node(to))});
      count++;
    }
    return count > 0;
  }
  // The entry call; with a violation set every violating neighbour is
  // recorded, smallest weight first.
  bool verify(int i) {
    CGRAPHNODE *n = node(i);
    // The start node's own weight comes first: the largest sum of an incoming edge and the
    // committed weight of its far end. Ends at 4 and 7 with edges of 5 and 1 give max(9, 8) = 9,
    // and the first end becomes the predecessor. With no incoming edge the value stays 0.
    double value = 0;
    int pred = 0;
    for (CGRAPHEDGE *e : n->edges[in_tree()])
      if (e->weight >= 0 && e->weight + committed(node(e->to)) > value)
        value = e->weight + committed(node(e->to)), pred = e->to;
    tentative(n) = value;
    n->flags[0] |= flag();
    (up ? n->t_anc_pred : n->t_dec_pred) = pred;
    start = i;
    // A fixed start node is judged by its own limit, and nothing is pushed beyond it.
    if (n->kind == fixed_kind()) return value > committed(n);
    bool bad = walk(i, value, 0);
    if (found)
      std::stable_sort(found->begin(), found->end(), [](const Violation &a, const Violation &b) {
        return static_cast<long>(a.weight - b.weight) < 0;
      });
    return bad;
  }
};

// Leaves the tentative flags and weights in the nodes. The caller clears the flags, and may first
// read the start node's tentative weight as the cost of the placement.
bool verify_fix(bool up, int i, std::vector<Violation> *found = nullptr) {
  FixedCheck check{up};
  check.found = found;
  return check.verify(i);
}

// Returns true when the edges now in the graph, trial edges included, push a fixed node beyond its
// place. A node that is not a subnet is reported and also gives true, so callers must pass the
// subnet end of an edge.
bool ck_fixed_constraint(int i) {
  CGRAPHNODE *n = node(i);
  if (n->kind != NODE_SUBNET) {
    Ymessage_print2(YMSG_ERROR, "ck_fixed_constraint", "input node is a fixed node.\n");
    return true;
  }
  // The sets are put together from the direct neighbours and their own sets, so a trial edge
  // counts even though the sets stored in node i are not consulted.
  NodeSet above, below;
  for (CGRAPHEDGE *e : n->edges[2]) above.add(e->to), above.merge(node(e->to)->anc);
  for (CGRAPHEDGE *e : n->edges[1]) below.add(e->to), below.merge(node(e->to)->dec);
  clear_tentative();
  bool top_below = false, bottom_above = false;
  below.each([&](int m) { top_below |= node(m)->kind == NODE_FIX_TOP; });
  above.each([&](int m) { bottom_above |= node(m)->kind == NODE_FIX_BOTTOM; });
  // A walk is needed only where a top fixed node lies below i or a bottom fixed node above it. The
  // two walks use different flag bits and weights, so nothing has to be cleared between them.
  bool bad = (top_below && verify_fix(true, i)) || (bottom_above && verify_fix(false, i));
  clear_tentative();
  return bad;
}

// Tests one direction of an undirected edge and returns true if the fixed nodes allow it. The
// undirected pair is taken out, a trial edge added, checked and undone, and the pair then added
// again. This changes the edge lists, so callers must loop over a copy such as the one
// undirected() makes.
bool try_orientation(int upper, int lower, double w) {
  delete_undirected(upper, lower);
  add_vertical_pair(upper, lower, w, 0, 2, 0, true);
  bool bad = ck_fixed_constraint(node(upper)->kind == NODE_SUBNET ? upper : lower);
  undo_edges();
  reset_nodes_to_update();
  add_horizontal_pair(upper, lower, w, 1, 1, 0, true);
  return !bad;
}

// The directed edge between u and v (either way) reversed, or made
// undirected again, keeping its weight.
void replace_directed(int u, int v, bool undirect, const char *routine) {
  for (auto [a, b] : {std::pair{u, v}, std::pair{v, u}})
    if (CGRAPHEDGE *e = find_edge(node(a), 1, b)) {
      // The weight is read before the delete, which takes the edge away. Only the first direction
      // found is handled.
      double w = e->weight;
      delete_vertical(a, b);
      if (undirect)
        add_horizontal_pair(a, b, w, 1, 1, 0, true);
      else
        add_vertical_pair(b, a, w, 1, 1, 0, true);
      return;
    }
  Ymessage_print2(YMSG_ERROR, routine, "There's no directed edge between %d and %d\n", u, v);
}
void edge_flip_dir(int u, int v) { replace_directed(u, v, false, "edge_flip_dir"); }
void edge_restore_undir(int u, int v) { replace_directed(u, v, true, "edge_restore_undir"); }

struct ListedEdge {
  int to;
  double weight;
  // Set when the edge must run against the direction normal for the side, which is node above
  // neighbour for TOP and below it for BOTTOM.
  bool flip;
};
// A placement worked out for a node that could not be placed plainly. It waits in process_nodes
// until its cost is no higher than the current level of its side.
struct Deferred {
  int node;
  std::vector<ListedEdge> edges;
  double cost;
};

// The values index the two-element arrays in process_nodes.
enum Side { TOP = 0, BOTTOM = 1 };
// The distance already needed between the node and its side: the ancestor weight for the top, the
// descendant weight for the bottom.
double side_weight(int i, Side s) { return s == TOP ? node(i)->anc_w : node(i)->dec_w; }

// The cost of placing n with every orientation that the fixed nodes force
// flipped; negative when no such placement exists.
double iterate_edge_of_node(int i, Side side, std::vector<ListedEdge> &list) {
  const char *routine = "iterate_edge_of_node";
  list.clear();
  for (Neighbour q : undirected(i)) list.push_back({q.to, q.weight, false});
  // Starts with the node beyond all its undirected neighbours. These are committed edges, not
  // trial ones, so they must be turned back one by one before returning.
  for (const ListedEdge &e : list) orient_edge(i, e.to, e.weight, side == TOP ? 1 : 2);
  bool up = side == TOP, failed = false;
  // A pass either ends the loop or flips one edge that was not flipped before, so n listed edges
  // need at most n + 1 passes.
  for (;;) {
    std::vector<Violation> found;
    clear_tentative();
    if (!verify_fix(up, i, &found) || found.empty()) break;
    auto it = std::find_if(list.begin(), list.end(), [&](const ListedEdge &e) { return e.to == found[0].node; });
    // A violation through an edge that was directed before this call, or that has already been
    // flipped, cannot be cured by flipping.
    if (it == list.end() || it->flip) {
      Ymessage_print2(YMSG_ERROR, routine, "FC is violated to a non-flippable fixed node.\n");
      failed = true;
      break;
    }
    edge_flip_dir(i, it->to);
    it->flip = true;
  }
  // The last walk left the node's own weight here. A flip puts the neighbour in front of the node:
  // for TOP, a neighbour with ancestor weight 20 and an edge of 5 makes the cost at least 25.
  double cost = up ? node(i)->t_anc_w : node(i)->t_dec_w;
  if (!failed) {
    clear_tentative();
    // The flips were chosen with one group of fixed nodes in mind, so the opposite group is
    // checked as well.
    if (verify_fix(!up, i)) {
      Ymessage_print2(YMSG_ERROR, routine, up ? "solution for upper cluster violates FC in lower cluser.\n"
                                              : "solution for lower cluster violates FC in upper cluser.\n");
      failed = true;
    }
  }
  clear_tentative();
  // The edges become undirected again, while the flips stay recorded in the list for place_node.
  for (const ListedEdge &e : list) edge_restore_undir(i, e.to);
  return failed ? -cost : cost;
}

void node_assign_w_obstacle(const std::vector<int> &failed, Side side, std::vector<Deferred> &deferred) {
  std::vector<Deferred> tried;
  double best = kChannelFar;
  for (int i : failed) {
    Deferred d{i, {}, 0};
    d.cost = iterate_edge_of_node(i, side, d.edges);
    // A negative cost marks a failed attempt, so only positive costs compete.
    if (d.cost > 0) best = std::min(best, d.cost);
    tried.push_back(d);
  }
  if (best >= kChannelFar) {
    Ymessage_print2(YMSG_ERROR, "node_assign_w_obstacle", "Fail to find a good node.\n");
    return;
  }
  for (Deferred &d : tried)
    if (d.cost == best) deferred.push_back(d);
  std::stable_sort(deferred.begin(), deferred.end(),
                   [](const Deferred &a, const Deferred &b) { return static_cast<long>(a.cost - b.cost) > 0; });
}

void copy_to_group(int i) {
  CGRAPHNODE *n = node(i);
  // Group links form a chain that ends at 0 or comes back to i. The guard bounds the walk if it
  // does neither.
  for (int m = n->group, guard = numnodesG; m && m != i && guard-- > 0; m = node(m)->group)
    node(m)->anc_w = n->anc_w, node(m)->dec_w = n->dec_w;
}

// Carries out a deferred placement and returns 1, or returns 0 if the graph has moved on since it
// was worked out: the node's weight has passed k, or one of its listed edges is no longer
// undirected. That is checked for the whole list before the first edge is changed, so a stale plan
// leaves the graph alone.
int place_node(const Deferred &d, Side side, double k) {
  if (k < side_weight(d.node, side)) return 0;
  for (const ListedEdge &e : d.edges)
    if (!find_edge(node(d.node), 0, e.to)) return 0;
  for (const ListedEdge &e : d.edges) {
    if (!find_edge(node(d.node), 0, e.to)) {
      Ymessage_print2(YMSG_ERROR, "place_node", "Could not find edge:%d ->%d\n", d.node, e.to);
      continue;
    }
    // For TOP an unflipped edge puts the node above its neighbour and a flipped one below. For
    // BOTTOM it is the other way round.
    bool above = (side == TOP) != e.flip;
    orient_edge(d.node, e.to, e.weight, above ? 1 : 2);
  }
  refresh(d.node);
  return 1;
}

bool open_node(int i) {
  CGRAPHNODE *n = node(i);
  return n->kind == NODE_SUBNET && n->subnet && !n->subnet->short_flag && !n->edges[0].empty();
}

// Tries to place nodes that share one level, and returns how many were placed. The list must not
// be empty, since its first node sets the level.
int place_level(const std::vector<int> &nodes, Side side, std::vector<Deferred> &deferred) {
  double level = side_weight(nodes[0], side);
  std::vector<int> failed;
  int placed = 0;
  for (int i : nodes) {
    CGRAPHNODE *n = node(i);
    // Placing an earlier node of the list may have raised this one above the level, in which case
    // it is left for a later round.
    if (side_weight(i, side) > level + kChannelEqual) continue;
    bool waiting = false;
    (side == TOP ? n->anc : n->dec).each([&](int m) { waiting |= !node(m)->edges[0].empty(); });
    // While a node between this one and the side still has undirected edges, this node's weight
    // can still grow, so placing it now would be premature.
    if (waiting) continue;
    std::vector<Neighbour> edges = undirected(i);
    for (Neighbour q : edges)
      side == TOP ? add_vertical_pair(i, q.to, q.weight, 0, 2, 0, true) : add_vertical_pair(q.to, i, q.weight, 0, 2, 0, true);
    // The whole set of edges is tested together as trial edges, with the undirected pairs still in
    // place, so undo_edges alone restores the graph.
    bool bad = ck_fixed_constraint(i);
    undo_edges();
    reset_nodes_to_update();
    if (bad) {
      failed.push_back(i);
      continue;
    }
    for (Neighbour q : edges) orient_edge(i, q.to, q.weight, side == TOP ? 1 : 2);
    refresh(i);
    copy_to_group(i);
    placed++;
  }
  // The costlier search with flipped edges runs only when the plain placement got nowhere on this
  // level.
  if (!placed && !failed.empty()) node_assign_w_obstacle(failed, side, deferred);
  return placed;
}

}  // namespace

// Places one batch from one side and returns the number of open nodes found less those placed. It
// returns 0 when no node is open or when both sides have given up, which ends the caller's loop.
int process_nodes() {
  bool done[2] = {false, false};
  // Once a side is done up to some level, its floor holds that level, and only nodes above it are
  // considered there.
  double floor[2] = {-kChannelFar, -kChannelFar};
  std::vector<Deferred> deferred[2];
  for (;;) {
    std::vector<int> open;
    // Subnet nodes start at 3, with subnet i owning node i + 2.
    for (int i = 3; i <= numnodesG; i++)
      if (open_node(i)) open.push_back(i);
    const int N = static_cast<int>(open.size());
    if (!N) return 0;
    double level[2] = {kChannelFar, kChannelFar};
    for (int i : open)
      for (Side s : {TOP, BOTTOM})
        if (!done[s] || side_weight(i, s) > floor[s] + kChannelEqual) level[s] = std::min(level[s], side_weight(i, s));
    std::vector<int> set[2];
    long count[2] = {0, 0};
    for (Side s : {TOP, BOTTOM}) {
      if (level[s] < kChannelFar)
        for (int i : open)
          if (equal(side_weight(i, s), level[s])) set[s].push_back(i), count[s] += static_cast<long>(node(i)->edges[0].size());
      for (const Deferred &d : deferred[s]) count[s] += static_cast<long>(node(d.node)->edges[0].size());
      // A side with nothing to offer gets the largest count, so the other side is chosen.
      if (set[s].empty() && deferred[s].empty()) count[s] = INT_MAX;
    }
    // Neither side can go on. The remaining nodes are flagged NB_MAZE with their edges still
    // undirected.
    if (done[TOP] && done[BOTTOM] && count[TOP] == INT_MAX && count[BOTTOM] == INT_MAX) {
      Ymessage_print2(YMSG_WARNING, "process_nodes", "Unable to place nodes:\n");
      for (int i : open) {
        Ymessage_print2(YMSG_PLAIN, nullptr, "%d (net %d) (%d edges)\n", i, node(i)->subnet->net,
                        static_cast<int>(node(i)->edges[0].size()));
        node(i)->flags[1] |= NB_MAZE;
      }
      return 0;
    }
    // The side with fewer edges goes first, and the lower level breaks a tie. With 6 edges each
    // and levels of 30 at the top and 20 at the bottom, the top count becomes 7 and the bottom is
    // served. If the levels are equal too, the bottom goes first.
    if (count[TOP] == count[BOTTOM]) {
      if (level[BOTTOM] < level[TOP]) count[TOP]++;
      else if (level[BOTTOM] > level[TOP]) count[BOTTOM] = count[TOP] + 1;
    }
    Side side = count[TOP] < count[BOTTOM] ? TOP : BOTTOM;
    // A deferred placement waits until no plain one is cheaper. The batch is then dropped whether
    // its nodes could be placed or not, so stale plans do not build up.
    if (!deferred[side].empty() && deferred[side][0].cost <= level[side]) {
      int placed = 0;
      double k = deferred[side][0].cost;
      for (const Deferred &d : deferred[side]) placed += place_node(d, side, k);
      deferred[side].clear();
      return N - placed;
    }
    int placed = 0;
    std::vector<int> W = set[side];
    while (!W.empty()) {
      // The most critical nodes go first, judged by local density or by the longest path through
      // the node, whichever peaks higher. With A at density 40 and path 35, and B at density 30
      // and path 45, the peak is 45 and comes from a path, so B is chosen.
      double peak = 0;
      bool from_sum = false;
      for (int i : W) {
        double sum = node(i)->anc_w + node(i)->dec_w;
        if (node(i)->local_density > peak) peak = node(i)->local_density, from_sum = false;
        if (sum > peak) peak = sum, from_sum = true;
      }
      auto measure = [&](int i) { return from_sum ? node(i)->anc_w + node(i)->dec_w : node(i)->local_density; };
      std::vector<int> chosen;
      for (int i : W)
        if (std::fabs(measure(i) - peak) < 1e-5) chosen.push_back(i);
      auto keep_largest = [&](auto value) {
        double best = -kChannelFar;
        for (int i : chosen) best = std::max(best, value(i));
        std::erase_if(chosen, [&](int i) { return value(i) < best; });
      };
      // Ties are narrowed to the highest density, then to the largest weight towards the opposite
      // side.
      keep_largest([](int i) { return node(i)->local_density; });
      keep_largest([&](int i) { return side == BOTTOM ? node(i)->anc_w : node(i)->dec_w; });
      std::stable_sort(chosen.begin(), chosen.end(), [](int a, int b) {
        double xa = node(a)->subnet->xmin, xb = node(b)->subnet->xmin;
        if (!equal(xa, xb)) return xa < xb;
        return node(a)->edges[0].size() < node(b)->edges[0].size();
      });
      placed += place_level(chosen, side, deferred[side]);
      // Chosen nodes leave W whether placed or not, so none is tried twice in this round. Nodes
      // that have meanwhile risen above the level leave as well.
      std::erase_if(W, [&](int i) {
        return std::find(chosen.begin(), chosen.end(), i) != chosen.end() || side_weight(i, side) > level[side] + kChannelEqual;
      });
    }
    if (placed) return N - placed;
    // Nothing on this level could be placed, so the side moves to a higher level in the next
    // round, or uses the placements just deferred.
    done[side] = true;
    floor[side] = level[side];
  }
}

namespace {

// The first pass folds an undirected edge into a directed edge between the same nodes, keeping the
// larger weight: a directed 3 beside an undirected 5 becomes a directed 5. The second pass drops
// directed edges that a two-step path already covers.
void prune_graph_edges() {
  bool raised = false;
  for (int p = 1; p <= numnodesG; p++) {
    if (boundary(p) || node(p)->kind == NODE_FREE) continue;
    for (Neighbour q : undirected(p)) {
      bool directed = false;
      for (auto [upper, lower] : {std::pair{p, q.to}, std::pair{q.to, p}}) {
        CGRAPHEDGE *e = find_edge(node(upper), 1, lower);
        if (!e) continue;
        directed = true;
        if (e->weight >= 0 && e->weight < q.weight) {
          e->weight = q.weight;
          // Both stored halves of the edge must carry the same weight, since one is read walking
          // down and the other walking up.
          if (CGRAPHEDGE *back = find_edge(node(lower), 2, upper)) back->weight = q.weight;
          raised = true;
        }
      }
      if (directed) delete_undirected(p, q.to);
    }
  }
  // An edge p -> q that a path p -> x -> q of at least its weight implies
  // constrains nothing more.
  for (int p = 1; p <= numnodesG; p++) {
    if (boundary(p) || node(p)->kind == NODE_FREE) continue;
    // Copied first, because delete_vertical changes the list being walked.
    std::vector<std::pair<int, double>> out;
    for (CGRAPHEDGE *e : node(p)->edges[1])
      if (e->weight >= 0) out.emplace_back(e->to, e->weight);
    for (auto [q, w] : out) {
      if (q == bottom_nodeG || node(q)->anc_w < node(p)->anc_w + w) continue;
      bool implied = false;
      for (CGRAPHEDGE *in : node(q)->edges[2]) {
        if (in->to == p || in->weight < 0) continue;
        CGRAPHEDGE *px = find_edge(node(p), 1, in->to);
        // With p to q at 8, p to x at 5 and x to q at 4, the path gives 9 and the direct edge can
        // go.
        implied |= px && px->weight >= 0 && px->weight + in->weight >= w;
      }
      if (implied) delete_vertical(p, q);
    }
  }
  if (raised) graph_cost();
}

// Settles undirected edges whose ends are already ordered by a directed path, since the opposite
// direction would close a cycle. Returns the number of edges given a direction. Edges that are
// merely deleted are not counted.
int process_cycled_hce() {
  int oriented = 0;
  for (int i = 1; i <= numnodesG; i++) {
    if (boundary(i) || node(i)->kind == NODE_FREE) continue;
    for (Neighbour b : undirected(i)) {
      CGRAPHNODE *ni = node(i), *nb = node(b.to);
      bool b_above = ni->anc.has(b.to), i_above = nb->anc.has(i);
      if (!b_above && !i_above) continue;
      if (b_above && i_above)
        Ymessage_print2(YMSG_ERROR, "process_cycled_hce", "cycled un-directed edge between node:%d and %d\n", i, b.to);
      int upper = b_above ? b.to : i, lower = b_above ? i : b.to;
      CGRAPHNODE *u = node(upper), *l = node(lower);
      if (l->anc_w >= u->anc_w + b.weight && l->dec_w <= u->dec_w + b.weight) {
        orient_edge(upper, lower, b.weight, -1);
      } else {
        orient_edge(upper, lower, b.weight, 1);
        refresh(lower);
        oriented++;
      }
    }
  }
  return oriented;
}

// The count of undirected entries; `oriented` says whether an edge was.
int orient_most_critical_edge(double H, bool *oriented) {
  int E = 0;
  double B = 0;
  int upper = 0, lower = 0;
  double weight = 0;
  bool tie = false;
  for (int r = 3; r <= numnodesG; r++) {
    CGRAPHNODE *nr = node(r);
    if (nr->kind != NODE_SUBNET) continue;
    // An edge between two subnet nodes adds two to this sum, one from either end.
    E += static_cast<int>(nr->edges[0].size());
    for (Neighbour p : undirected(r)) {
      CGRAPHNODE *np = node(p.to);
      // e is the path length with the neighbour above r, f with r above it. For a neighbour at 10
      // from the top and 30 from the bottom, r at 25 and 5, and a weight of 4, e is 19 and f is
      // 59. The edge counts as critical by the worse value, 59, and the neighbour goes on top to
      // get 19.
      double e = np->anc_w + p.weight + nr->dec_w, f = nr->anc_w + p.weight + np->dec_w, m = std::max(e, f);
      if (!(m > B && m > H && np->kind == NODE_SUBNET)) continue;
      int u = e > f ? r : p.to, l = e > f ? p.to : r;
      // If the fixed nodes rule out the shorter direction, the edge is passed over here and stays
      // undirected.
      if (!try_orientation(u, l, p.weight)) continue;
      upper = u, lower = l, weight = p.weight, tie = equal(e, f) || e == f;
      B = std::trunc(m);
    }
  }
  *oriented = upper && !tie;
  // With equal lengths neither direction is better, so the edge stays undirected for the level
  // step, and the greedy loop stops.
  if (!*oriented) return E;
  orient_edge(upper, lower, weight, 1);
  refresh(lower);
  return E - 1;
}

int orient_critical_edges(double H) {
  int E = 0;
  for (bool oriented = true; oriented;) {
    // A newly directed edge can create paths that decide other undirected edges, so those are
    // settled before the next choice is made.
    process_cycled_hce();
    E = orient_most_critical_edge(H, &oriented);
  }
  return E;
}

// The channel height is the bottom node's ancestor weight, the longest path down from the top
// node.
const char *height_text(char *buffer) { return Yscale_out_string(buffer, nodesG[bottom_nodeG]->anc_w, 0); }

void minimize_height_loop() {
  // The ancestor and descendant sets must be in place before the later steps ask which nodes lie
  // above or below one another.
  reconstruct_ancestor_list();
  reconstruct_descendent_list();
  prune_graph_edges();
  for (int i = 1; i <= numsubnetsG; i++) {
    SUBNET *s = subnetsG[i];
    if (s->node >= 1 && s->node <= numnodesG && (node(s->node)->flags[0] & NA_CYCLIC)) rm_cycled_node(s->node);
  }
  // The greedy step touches only edges whose worse direction would make a path longer than H.
  const double H = zone_init(0);
  // At least 1, because the progress figure below is divided by it.
  const int S = std::max(numsubnetsG, 1);
  int nodes = 0, edges = 0;
  for (int i = 3; i <= numnodesG; i++)
    if (open_node(i)) nodes++, edges += static_cast<int>(node(i)->edges[0].size());
  char b[64];
  Ymessage_print2(YMSG_PLAIN, nullptr, "\n\nInitial number of nodes to process:%d\n", nodes);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Initial Number of edges to process:%d\n", edges);
  Ymessage_print2(YMSG_PLAIN, nullptr, "Initial Channel height:%s\n", height_text(b));
  int last = -1;
  for (;;) {
    int E = orient_critical_edges(H);
    int N = process_nodes();
    // Progress in steps of a twentieth: with 200 subnets, 200 open nodes give 20 and 190 give 19.
    // The report is printed only when the figure changes.
    int p = N * 20 / S;
    if (p != last) {
      Ymessage_print2(YMSG_PLAIN, nullptr, "\n\nNumber of nodes to process:%d\n", N);
      Ymessage_print2(YMSG_PLAIN, nullptr, "Number of edges to process:%d\n", E);
      Ymessage_print2(YMSG_PLAIN, nullptr, "Current channel height:%s\n", height_text(b));
      last = p;
    }
    if (!N) break;
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nFinal channel height:%s\n\n", height_text(b));
}

void merge_net_subnets() {
  RouterTech *t = router_tech();
  // Dense means within one layer 1 pitch of the highest column density, so columns just short of
  // the maximum qualify too.
  const double D = calc_maxd(1) - (t->nrouting >= 1 ? t->pitch[1] : 0);
  auto dense = [&](SUBNET *s) { return s->node >= 1 && s->node <= numnodesG && node(s->node)->local_density >= D; };
  for (int net = 1; net <= numnetsG; net++) {
    RouterNet *rn = rnet(net);
    std::vector<SUBNET *> list;
    bool any = false;
    for (int k = 1; k <= rn->nsubnets; k++)
      if (SUBNET *s = subnetsG[rn->subnets[k]]) list.push_back(s), any |= dense(s);
    // Nets without a dense subnet, or with a single subnet, have nothing to merge.
    if (!any || list.size() < 2) continue;
    qsort(list.data(), list.size(), sizeof(SUBNET *), compare_left_edge);
    for (size_t j = 0; j + 1 < list.size(); j++) {
      SUBNET *S = list[j];
      if (S->jog || node(S->node)->group || !dense(S)) continue;
      for (size_t k = j + 1; k < list.size(); k++) {
        SUBNET *T = list[k];
        if (T->jog || node(T->node)->group) continue;
        if (!dense(T)) {
          // A subnet that is not dense ends the run. The outer loop then goes on after it, which
          // loses nothing, since it could not start a run itself.
          j = k;
          break;
        }
        merge_subnets(S, T);
      }
    }
  }
}

}  // namespace

void minimize_graph_route() {
  // The zone factors are read before the loop below calls zone_init, and merging comes first so
  // that the loop sees merged subnets as groups.
  read_zone_factors();
  merge_net_subnets();
  minimize_height_loop();
  GRAPHSTATE *state = graph_state_save();
  graph_state_restore(state);
  // The weights are computed afresh, so the height printed next belongs to the graph as it now
  // stands.
  graph_cost();
  char b[64];
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nOptimized channel height:%s\n\n", height_text(b));
  graph_state_free(state, 0);
}
