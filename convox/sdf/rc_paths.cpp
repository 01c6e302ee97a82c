// Driver-to-load paths of a net's RC graph.  From each driver tile the
// shortest paths by edge weight form a tree; a tile's branch capacitance is
// what hangs below it off the path, so the Elmore value of every load comes
// from one pass over the tree (no search per path tile).
#include <algorithm>
#include <functional>
#include <queue>

#include "rc.h"
#include "satime.h"
#include "sdf.h"
#include "structure.h"
#include "yrules.h"

namespace {

struct Tree {
  std::vector<double> dist;
  std::vector<int> parent;
  std::vector<int> order;  // in the order settled
};

Tree shortest_paths(const RcNet &rc, int source) {
  size_t n = rc.tiles.size();
  Tree t{std::vector<double>(n, -1), std::vector<int>(n, -1), {}};
  std::vector<char> done(n, 0);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  t.dist[source] = 0;
  queue.push({0, source});
  while (!queue.empty()) {
    auto [d, v] = queue.top();
    queue.pop();
    if (done[v]) continue;
    done[v] = 1;
    t.order.push_back(v);
    for (auto [w, weight] : rc.edges[v]) {
      double nd = d + weight;
      if (!done[w] && (t.dist[w] < 0 || nd < t.dist[w])) {
        t.dist[w] = nd;
        t.parent[w] = v;
        queue.push({nd, w});
      }
    }
  }
  return t;
}

double drive_resistance(YGPIN *driver) { return SAtime_drv_res(nullptr, driver, 2); }

const char *name_of(YGPIN *g, bool inst) {
  if (inst) return g->inst && g->inst->name ? g->inst->name : "";
  return g->mpin && g->mpin->name ? g->mpin->name : "";
}

RcPairKey key(YGPIN *d, YGPIN *l) {
  return {{name_of(d, true), name_of(d, false)}, {name_of(l, true), name_of(l, false)}};
}

}  // namespace

const RcPath &RcPair::chosen() const {
  size_t best = 0;
  for (size_t i = 1; i < paths.size(); i++)
    if (paths[i].elmore >= paths[best].elmore) best = i;
  return paths[best];
}

std::map<RcPairKey, RcPair> sdf_net_paths(RcNet &rc, bool per_layer) {
  std::map<RcPairKey, RcPair> pairs;
  const int flags = rc.flags;
  const size_t layers = rc.rects.size();
  for (const RcPin &d : rc.drivers)
    for (int source : d.tiles) {
      Tree t = shortest_paths(rc, source);
      // Capacitance below each tile of the tree, then the Elmore value and
      // resistance from the driver down to it.
      std::vector<double> below(rc.tiles.size(), 0), elmore(rc.tiles.size(), 0), res(rc.tiles.size(), 0);
      for (auto it = t.order.rbegin(); it != t.order.rend(); ++it) {
        int v = *it;
        below[v] += rc.tiles[v].cap + rc.tiles[v].pin_cap;
        if (t.parent[v] >= 0) below[t.parent[v]] += below[v];
      }
      const bool cap_only = flags & SDF_CAP_ONLY;
      double start = (flags & (SDF_LIB_RES | SDF_LUMPED)) ? drive_resistance(d.pin) : 0;
      for (int v : t.order) {
        int p = t.parent[v];
        double step = cap_only ? 0 : rc.tiles[v].res;
        res[v] = (p >= 0 ? res[p] : (flags & SDF_LIB_RES ? start : 0)) + step;
        if (cap_only)
          elmore[v] = p >= 0 ? elmore[p] : below[v];
        else
          elmore[v] = p >= 0 ? elmore[p] + step * below[v] : res[v] * below[v];
      }
      for (const RcPin &l : rc.loads)
        for (int sink : l.tiles) {
          if (t.dist[sink] < 0) continue;
          RcPath path{source, sink, 0, 0, {}};
          if (flags & SDF_STA) {
            // the timing engine gives the delays
          } else if (flags & SDF_LUMPED) {
            path.resistance = start;
            path.elmore = start * rc.lumped;
          } else {
            path.resistance = res[sink];
            path.elmore = elmore[sink];
          }
          if (per_layer) {
            path.per_layer.assign(layers, 0);
            for (int v = sink; v >= 0; v = t.parent[v]) {
              const RcTile &tile = rc.tiles[v];
              bool cut = (Yreadpar_id2type(tile.layer) & YLAYER_CUT) != 0;
              path.per_layer[tile.layer] +=
                  cut ? 1 : (tile.rect.x2 - tile.rect.x1) * (tile.rect.y2 - tile.rect.y1);
            }
          }
          RcPair &pair = pairs.try_emplace(key(d.pin, l.pin), RcPair{d.pin, l.pin, {}}).first->second;
          pair.paths.push_back(std::move(path));
        }
    }
  return pairs;
}
