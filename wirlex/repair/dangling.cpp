// Dangling feedthrough pins: a feed pin that the net's routing reaches
// from fewer than two directions connects nothing.  icdangling finds such
// pins and removes them, with the stubs of routing that lead to them, from
// the planes and from the netlist.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "maze.h"
#include "pins.h"
#include "repair.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

bool live_feed(const YGPIN *p) {
  return p->mpin && p->mpin->type == YPIN_FEED && !(rpin(const_cast<YGPIN *>(p))->rflags2 & RPIN_TAKEN_OUT);
}

// The net's routing graph, the pins owning each of its tiles, and the
// edges a search has used.
struct FeedSearch {
  AntennaGraph graph;
  std::unordered_multimap<const YTILE *, YGPIN *> pin_of;
  std::set<std::pair<int, int>> used;

  bool take(int a, int b) { return used.insert({std::min(a, b), std::max(a, b)}).second; }
  bool taken(int a, int b) const { return used.count({std::min(a, b), std::max(a, b)}) > 0; }
  // The plane tiles of the pin that are nodes of the graph; the others are
  // reported under `routine` (none: skipped quietly).
  std::vector<int> nodes_of(YGPIN *p, const char *routine) const {
    std::vector<int> out;
    RouterGpin *g = rpin(p);
    for (int i = 1; i <= g->ntiles; i++) {
      if (!g->tiles[i].data) continue;
      YRECT r = g->tiles[i].rect;
      YTILE *t = tile_get(PLANE_REAL, g->tiles[i].data->layer, &r, g->tiles[i].data);
      auto it = t ? graph.node.find(t) : graph.node.end();
      if (it == graph.node.end()) {
        if (routine) Ymessage_print2(YMSG_ERROR, routine, "Could not find tile in graph.\n");
        continue;
      }
      out.push_back(it->second);
    }
    return out;
  }
  bool other_pin(int node, const YGPIN *feed) const {
    auto [a, b] = pin_of.equal_range(graph.tiles[node]);
    for (auto it = a; it != b; ++it)
      if (it->second != feed) return true;
    return false;
  }
  // A walk from s over unused edges that meets another pin's tile before
  // it runs out; f, the feed pin's node, ends a branch.
  bool reaches_pin(int s, int f, const YGPIN *feed) {
    if (other_pin(s, feed)) return true;
    std::deque<int> queue;
    int current = s;
    for (;;) {
      int next = -1;
      for (auto [w, weight] : graph.edges[current]) {
        if (taken(current, w)) continue;
        if (next < 0) {
          take(current, w);
          next = w;
        } else {
          queue.push_back(w);
        }
      }
      if (next >= 0 && next != f) {
        if (other_pin(next, feed)) return true;
        current = next;
        continue;
      }
      // The branch ends: go on from a queued node (itself a pin's tile or not).
      if (queue.empty()) return false;
      current = queue.front();
      queue.pop_front();
      if (other_pin(current, feed)) return true;
    }
  }
  bool dangling(YGPIN *p) {
    used.clear();
    int directions = 0;
    for (int f : nodes_of(p, "check_feed_pin"))
      for (auto [s, weight] : graph.edges[f])
        if (take(f, s) && reaches_pin(s, f, p)) directions++;
    return directions < 2;
  }
};

int components(const AntennaGraph &g) {
  std::vector<char> seen(g.tiles.size(), 0);
  int count = 0;
  for (size_t v = 0; v < g.tiles.size(); v++) {
    if (seen[v]) continue;
    count++;
    std::vector<int> todo{static_cast<int>(v)};
    seen[v] = 1;
    while (!todo.empty()) {
      int u = todo.back();
      todo.pop_back();
      for (auto [w, weight] : g.edges[u])
        if (!seen[w]) seen[w] = 1, todo.push_back(w);
    }
  }
  return count;
}

// The first dangling feed pin of the net (its search state in `s`), or null.
YGPIN *find_dangling(int net, FeedSearch &s) {
  YNET *n = netarrayG[net];
  bool feeds = false;
  for (YGPIN *p = n->pins; p && !feeds; p = p->netnext) feeds = live_feed(p);
  if (!feeds || !antenna_build_graph({net}, s.graph)) return nullptr;
  // Routing in several pieces that leaves pins unconnected without the feed
  // pins is a net still being routed: its feed pins are kept.
  if (components(s.graph) > 1 && net_unconnected_pinsG) {
    std::vector<YGPIN *> marked;
    for (YGPIN *p = n->pins; p; p = p->netnext)
      if (live_feed(p)) marked.push_back(p), rpin(p)->rflags2 |= RPIN_TAKEN_OUT;
    const int open = net_unconnected_pinsG(net, 0);
    for (YGPIN *p : marked) rpin(p)->rflags2 &= static_cast<unsigned char>(~RPIN_TAKEN_OUT);
    if (open > 0) return nullptr;
  }
  for (YGPIN *p = n->pins; p; p = p->netnext) {
    if (rpin(p)->rflags2 & RPIN_TAKEN_OUT) continue;
    for (int v : s.nodes_of(p, nullptr)) s.pin_of.insert({s.graph.tiles[v], p});
  }
  for (YGPIN *p = n->pins; p; p = p->netnext)
    if (live_feed(p) && s.dangling(p)) return p;
  return nullptr;
}

// Removes the feed pin's tiles and the stubs leading to it up to the first
// branching or the first tile of another pin; the pins on the removed tiles
// leave the net.
void remove_feed(YGPIN *p, FeedSearch &s, YHASH *&removed) {
  s.used.clear();
  std::vector<int> doomed;
  std::vector<char> added(s.graph.tiles.size(), 0);
  auto add = [&](int v) {
    if (!added[v]) added[v] = 1, doomed.push_back(v);
  };
  for (int f : s.nodes_of(p, "dangling_remove_feed")) {
    add(f);
    for (auto [start, weight] : s.graph.edges[f]) {
      if (!s.take(f, start)) continue;
      for (int v = start, from = f; v >= 0;) {
        // A branching, or another pin's tile, ends the stub (that pin stays).
        if (s.graph.edges[v].size() > 2 || s.other_pin(v, p)) break;
        add(v);
        int next = -1;
        for (auto [w, wt] : s.graph.edges[v])
          if (w != from && s.take(v, w)) next = w;
        from = v, v = next;
      }
    }
  }
  std::vector<SavedTile> saved;
  for (int v : doomed) {
    auto [a, b] = s.pin_of.equal_range(s.graph.tiles[v]);
    for (auto it = a; it != b; ++it) {
      if (!removed) removed = Yhash_init_pointer(10);
      Yhash_insert(removed, it->second, it->second);
      rpin(it->second)->rflags2 |= RPIN_TAKEN_OUT;
    }
    saved.push_back({s.graph.rects[v], static_cast<TILEDATA *>(s.graph.tiles[v]->data)});
  }
  for (SavedTile &t : saved) tile_delete_area(PLANE_REAL, t.data->layer, &t.rect, t.data->net, t.data->flags, 0);
  for (SavedTile &t : saved) convert_single_contour(&t.rect, t.data->layer, 0);
  umodeG |= UMODE_CHANGED;
}

}  // namespace

void dangling_fix_net(int net) {
  int feeds = 0;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) feeds += live_feed(p);
  if (!feeds) return;
  YHASH *removed = nullptr;
  for (int round = 0; round < feeds + 2; round++) {
    FeedSearch s;
    YGPIN *p = find_dangling(net, s);
    if (!p) break;
    remove_feed(p, s, removed);
  }
  if (!removed) return;
  void *key;
  std::set<YINST *> insts;
  for (void *p = Yhash_enumeratek(removed, &key, 1); p; p = Yhash_enumeratek(removed, &key, 0))
    insts.insert(static_cast<YGPIN *>(p)->inst);
  for (YINST *inst : insts)
    if (inst) contract_rebuild_instlist(inst, removed);
  contract_rebuild_net(netarrayG[net], removed);
  Yhash_free(removed);
  note_pin_change();
}

bool dangling_net(int net) {
  FeedSearch s;
  return find_dangling(net, s) != nullptr;
}
