// The antenna check: per routing layer, from the bottom up, the metal of a
// net joined on that layer and through the cuts below it, against the gate
// area it reaches while no driver's diffusion is reached; and the highest
// layer on each gate's path from a driver.
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checks.h"
#include "maze.h"
#include "net_groups.h"
#include "ymessage.h"
#include "yscale.h"

using namespace verify_detail;

// Two computations share the pin tests at the top. verify_antenna climbs the routing layers once,
// keeping a disjoint set of tiles whose roots carry gate, metal and diffusion sums; a layer is
// joined, given its pins, linked to the layer below, summed and then judged, and that order
// matters. antenna_max_layer instead turns the routes of a net set, such as antenna_build_net_set
// returns, into a graph with antenna_build_graph, runs path_layers from each driver tile and
// writes the resulting layers into the pins.
double antenna_default_gate_areaG = 0.0;
double antenna_default_diffusion_areaG = 0.0;

// Just the low four bits of the type decide, so 0x13 counts as 3. verify_antenna takes diffusion
// area from these pins and gate area from the others.
bool antenna_driver_pin(const YGPIN *p) {
  int type = p->mpin->type & 0xf;
  return type == 3 || type == 4;
}

// antenna_max_layer treats such a pin as a sink even when its type says driver; a pin without
// instance or model does not qualify.
bool antenna_design_port_pin(const YGPIN *p) {
  return p->inst && p->inst->model && !strncmp(p->inst->model->name, "ICPORT", 6);
}

// Returns the first port in list order that is neither cover nor keepout. On nullptr
// verify_antenna uses an area of 0 but still joins the pin's tiles.
YPORT *antenna_eligible_port(const YMPIN *m) {
  for (YPORT *q = m->ports; q; q = q->next)
    if (!q->cover && !(q->flags & YPORT_KEEPOUT)) return q;
  return nullptr;
}

namespace {

// The working record of one tile while the check runs.  The records live
// beside the planes (keyed by tile), so the planes are never written.
struct AntTile {
  // Once a layer is summed, these figures stand at the component's root and are 0 in the tiles
  // whose share was moved there.
  double gate = 0, metal = 0, diffusion = 0;
  int parent;  // disjoint-set parent (itself for a root)
  int layer;
  YTILE *tile;
  YRECT rect;
};

// Elements are appended layer by layer, so one layer fills a contiguous index range. Parents are
// indices rather than pointers because the vector reallocates as it grows.
struct AntennaRun {
  std::vector<AntTile> elements;
  std::unordered_map<YTILE *, int> index;

  // Each step also points the element at its grandparent, which shortens later walks.
  int find(int e) {
    while (elements[e].parent != e) e = elements[e].parent = elements[elements[e].parent].parent;
    return e;
  }
  // The root of a survives. No areas move here, so a join must come before the summing at the end
  // of the layer, or the figures of b's root would be lost to the check.
  void join(int a, int b) {
    a = find(a), b = find(b);
    if (a != b) elements[b].parent = a;
  }
  int of(YTILE *t) {
    auto it = index.find(t);
    return it == index.end() ? -1 : it->second;
  }
};

bool conducting(const YTILE *t) { return t->data && (static_cast<TILEDATA *>(t->data)->flags & 0xff) < 0x40; }


bool net_passes(int tile_net, int filter) { return !filter || tile_net == filter; }

// Goes to the store when there is one, otherwise to the message output. In the stored record
// rlayer2 carries the net number, not a second layer.
void report(drc_database *store, const AntTile &root, int layer, double ratio, double required) {
  auto *d = static_cast<TILEDATA *>(root.tile->data);
  if (store) {
    RouterViolation *v = verify_new_violation(store, VIO_ANTENNA);
    v->x1 = root.rect.x1, v->y1 = root.rect.y1, v->x2 = root.rect.x2, v->y2 = root.rect.y2;
    v->data1 = d, v->rlayer1 = layer, v->rlayer2 = d->net, v->value = ratio;
    v->metal_area = static_cast<float>(root.metal), v->gate_area = static_cast<float>(root.gate);
    v->required = static_cast<float>(required);
    verify_store_add(store, &root.rect, v);
    return;
  }
  char metal[64], gate[64];
  Ymessage_print2(YMSG_ERROR, "verify_antenna",
                  "net:%s (%d) ratio:%.1f metal area:%s gate area:%s required:%1.f layer:%s\n", full_netname(d->net),
                  d->net, ratio, Yscale_out_area(metal, root.metal, 0), Yscale_out_area(gate, root.gate, 0), required,
                  router_layer_name(layer));
  Ymessage_print2(YMSG_ERROR, nullptr, "           position:(%s,%s) (%s %s)\n", verify_length(root.rect.x1).c_str(),
                  verify_length(root.rect.y1).c_str(), verify_length(root.rect.x2).c_str(),
                  verify_length(root.rect.y2).c_str());
}

// The lowest layer of a pin's tiles (0 without tiles).
int lowest_pin_layer(RouterGpin *p) {
  int lowest = 0;
  for (int i = 1; i <= p->ntiles; i++) {
    int l = p->tiles[i].data ? p->tiles[i].data->layer : 0;
    if (l && (!lowest || l < lowest)) lowest = l;
  }
  return lowest;
}

}  // namespace

int verify_antenna(YTILEPLANE **planes, drc_database *store, NetSet *, int net) {
  RouterTech *t = router_tech();
  if (!(emodeG & EMODE_ANTENNA) || (!t->antenna_area_ratio && !t->antenna_cumarea_ratio)) return 0;
  AntennaRun run;
  std::unordered_set<YGPIN *> taken;
  int found = 0;
  for (int layer = 1; layer <= t->nrouting; layer++) {
    YTILEPLANE *plane = planes[layer];
    const int first = static_cast<int>(run.elements.size());
    for_tiles(plane, kWholePlane, [&](YTILE *tile, const YRECT &r) {
      if (!conducting(tile)) return true;
      int e = static_cast<int>(run.elements.size());
      // The metal figure starts as the tile's own area. Conducting tiles of other nets are
      // recorded too, since the join below may reach them and needs a valid index from run.of.
      run.elements.push_back({0, (r.x2 - r.x1) * (r.y2 - r.y1), 0, e, layer, tile, r});
      run.index[tile] = e;
      return true;
    });
    const int last = static_cast<int>(run.elements.size());
    // Joined along the layer, whatever the neighbour's net.
    for (int e = first; e < last; e++) {
      AntTile &a = run.elements[e];
      if (!net_passes(static_cast<TILEDATA *>(a.tile->data)->net, net)) continue;
      const YRECT &r = a.rect;
      YRECT ring{r.x1 - 1e-3, r.y1 - 1e-3, r.x2 + 1e-3, r.y2 + 1e-3};
      for_tiles(plane, ring, [&](YTILE *n, const YRECT &nr) {
        // The ring also catches tiles that meet just at a corner; this asks for a shared stretch.
        // Squares 0 to 10 and 10 to 20 in both directions fail, as 10 < 10 is false on either
        // axis.
        bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
        if (n != a.tile && side && conducting(n)) run.join(e, run.of(n));
        return true;
      });
    }
    // The pins whose lowest layer this is bring their gate or diffusion.
    for (int n = 1; n <= numnetsG; n++) {
      if (!net_passes(n, net)) continue;
      for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
        RouterGpin *rp = rpin(p);
        // A pin enters once, at its lowest layer; one without tiles yields layer 0 and matches no
        // round of the loop.
        if (taken.count(p) || lowest_pin_layer(rp) != layer) continue;
        taken.insert(p);
        const YPORT *port = antenna_eligible_port(p->mpin);
        const bool driver = antenna_driver_pin(p);
        const double value = port ? (driver ? port->diff_area : port->gate_area) : 0;
        int owner = -1;
        for (int i = 1; i <= rp->ntiles; i++) {
          const PinTile &pt = rp->tiles[i];
          if (!pt.data || pt.data->layer != layer) continue;
          YTILE *under = Ytile_find(plane, (pt.rect.x1 + pt.rect.x2) / 2, (pt.rect.y1 + pt.rect.y2) / 2);
          int e = under ? run.of(under) : -1;
          if (e < 0) {
            Ymessage_print2(YMSG_ERROR, "antenna_process_pins", "Could not get tile data for pin on net:%d\n", n);
            continue;
          }
          // The first tile found takes the pin's whole area and the others are merely joined to
          // it, so a pin of several tiles is not counted several times.
          if (owner < 0) {
            owner = e;
            (driver ? run.elements[e].diffusion : run.elements[e].gate) += value;
          } else {
            run.join(owner, e);
          }
        }
      }
    }
    // Through the cut below: the lower component hangs under the upper tile,
    // bringing its gate and diffusion but not its metal.
    int cut = layer > 1 ? t->cut_between[layer][layer - 1] : 0;
    if (cut > 0)
      for_tiles(planes[cut], kWholePlane, [&](YTILE *c, const YRECT &cr) {
        if (!c->data || !net_passes(static_cast<TILEDATA *>(c->data)->net, net)) return true;
        int upper = -1, lower = -1;
        // Leaves out at -1 if nothing conducting lies under the cut; returning false ends the walk
        // at the first hit.
        auto first_in = [&](YTILEPLANE *p, int &out) {
          for_tiles(p, cr, [&](YTILE *x, const YRECT &) {
            if (conducting(x)) out = run.of(x);
            return out < 0;
          });
        };
        first_in(plane, upper);
        first_in(planes[layer - 1], lower);
        if (upper < 0 || lower < 0) return true;
        int root = run.find(lower);
        // A root already on this layer means an earlier cut hung the lower component here, so this
        // cut ties two upper pieces together through it and a plain join is enough.
        if (run.elements[root].layer == layer) {
          run.join(upper, root);
        } else {
          int top = run.find(upper);
          // The lower totals were gathered at this root in the previous round. They are moved by
          // hand because join carries no figures, and the metal stays behind so that each layer is
          // judged on its own metal.
          run.elements[top].gate += run.elements[root].gate;
          run.elements[top].diffusion += run.elements[root].diffusion;
          run.elements[root].gate = run.elements[root].diffusion = 0;
          run.elements[root].parent = top;
        }
        return true;
      });
    // Each component's figures gathered at its root.
    for (int e = first; e < last; e++) {
      AntTile &a = run.elements[e];
      int root = run.find(e);
      if (root == e || !net_passes(static_cast<TILEDATA *>(a.tile->data)->net, net)) continue;
      AntTile &r = run.elements[root];
      r.gate += a.gate, r.metal += a.metal, r.diffusion += a.diffusion;
      a.gate = a.metal = a.diffusion = 0;
    }
    const double q = t->antenna_area_ratio ? t->antenna_area_ratio[layer] : 0;
    // Skipping comes after the joins and sums, because the layers above still need this layer's
    // connections and gate areas.
    if (q <= 0) continue;
    for (int e = first; e < last; e++) {
      const AntTile &a = run.elements[e];
      if (run.find(e) != e) continue;
      int n = static_cast<TILEDATA *>(a.tile->data)->net;
      // With a net given, the root tile must carry it or, under the mode flag, an equivalent one;
      // without, global nets are passed over.
      if (net ? !(n == net || ((umodeG & UMODE_EQUIVALENT_NETS) && equivalent_net(n, net)))
              : (n >= 1 && n <= numnetsG && verify_global_net(n)))
        continue;
      // Reaching the limit is already an error: metal 500 over gate 2 gives 250, which fails a
      // limit of 250. Some diffusion clears the component, and the gate test also prevents a
      // division by zero.
      if (a.gate > 0 && a.diffusion <= 0 && a.metal / a.gate >= q) {
        report(store, a, layer, a.metal / a.gate, q);
        found = 1;
      }
    }
  }
  return found;
}

// When nummegaG is nonzero, index selects a mega and the set holds the nets assigned to it;
// otherwise index is itself the net number. An index out of range gives an empty set.
std::vector<int> antenna_build_net_set(int index, int *first) {
  std::vector<int> nets;
  const int mega = std::abs(nummegaG);
  if (mega) {
    if (index < 1 || index > mega) {
      Ymessage_print2(YMSG_ERROR, "antenna_build_net_set", "Net index is out of bounds:%d [1:%d]\n", index, mega);
      return nets;
    }
    for (int n = 1; n <= numnetsG; n++)
      if (rnet(n)->mega == index) nets.push_back(n);
  } else if (index >= 1 && index <= numnetsG) {
    nets.push_back(index);
  }
  if (first) *first = nets.empty() ? 0 : nets.front();
  return nets;
}

namespace {

// Shortest paths from one node: per node the highest routing layer on its
// path, 0 where no path reaches.
std::vector<int> path_layers(const AntennaGraph &g, int source) {
  const int nrouting = router_tech()->nrouting;
  // Layers above nrouting count as 0, so passing through a cut does not raise the highest layer.
  auto routing_layer = [&](int v) {
    int l = data_of(g.tiles[v])->layer;
    return l <= nrouting ? l : 0;
  };
  std::vector<double> dist(g.tiles.size(), -1);
  std::vector<int> top(g.tiles.size(), 0);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  std::vector<int> via(g.tiles.size(), -1);
  dist[source] = 0;
  open.push({0, source});
  std::vector<bool> done(g.tiles.size(), false);
  while (!open.empty()) {
    auto [d, v] = open.top();
    open.pop();
    // A node is queued again whenever a shorter way to it turns up; the outdated entries are
    // discarded here.
    if (done[v]) continue;
    done[v] = true;
    // The predecessor was finished earlier, so its value is final. Along layer 1, cut, layer 2,
    // cut, layer 1 the values run 1, 1, 2, 2, 2.
    top[v] = std::max(via[v] >= 0 ? top[via[v]] : 0, routing_layer(v));
    for (auto [w, weight] : g.edges[v])
      if (!done[w] && (dist[w] < 0 || d + weight < dist[w])) {
        dist[w] = d + weight, via[w] = v;
        open.push({dist[w], w});
      }
  }
  for (size_t v = 0; v < top.size(); v++)
    if (!done[v]) top[v] = 0;
  return top;
}

}  // namespace

bool antenna_build_graph(const std::vector<int> &nets, AntennaGraph &g) {
  auto member = [&](int n) {
    for (int m : nets)
      if (same_or_equivalent_net(n, m)) return true;
    return false;
  };
  for (int n : nets) {
    YHASH *groups = trace_net_routes(netarrayG[n], n, nullptr, 0);
    for (void *h = groups ? Yhash_enumerate(groups, 1) : nullptr; h; h = Yhash_enumerate(groups, 0))
      for (void *v = Yhash_enumerate(static_cast<YHASH *>(h), 1); v; v = Yhash_enumerate(static_cast<YHASH *>(h), 0)) {
        auto *tile = static_cast<YTILE *>(v);
        TILEDATA *d = data_of(tile);
        // Routes of equivalent nets may yield the same tile again; one node per tile keeps tiles,
        // rects and edges aligned by index.
        if (!d || g.node.count(tile)) continue;
        g.node[tile] = static_cast<int>(g.tiles.size());
        g.tiles.push_back(tile);
        YRECT r;
        Ytile_rect_orient(rtilesG[d->layer], tile, &r);
        g.rects.push_back(r);
      }
    if (groups) free_groups(groups);
  }
  if (g.tiles.empty()) return false;
  g.edges.resize(g.tiles.size());
  RouterTech *t = router_tech();
  // Manhattan distance between centres: 0..10 by 0..2 and 10..14 by 0..10 have centres (5,1) and
  // (12,5), giving 7 + 4 = 11.
  auto centre_distance = [](const YRECT &a, const YRECT &b) {
    return std::fabs((a.x1 + a.x2 - b.x1 - b.x2) / 2) + std::fabs((a.y1 + a.y2 - b.y1 - b.y2) / 2);
  };
  for (size_t i = 0; i < g.tiles.size(); i++) {
    const int layer = data_of(g.tiles[i])->layer;
    const YRECT &r = g.rects[i];
    const double eps = t->eps;
    for_tiles(rtilesG[layer], {r.x1 - eps, r.y1 - eps, r.x2 + eps, r.y2 + eps}, [&](YTILE *n, const YRECT &nr) {
      const bool side = (nr.x1 < r.x2 && nr.x2 > r.x1) || (nr.y1 < r.y2 && nr.y2 > r.y1);
      auto it = g.node.find(n);
      if (n != g.tiles[i] && side && it != g.node.end() && member(data_of(n)->net))
        g.edges[i].push_back({it->second, centre_distance(r, nr)});
      return true;
    });
    // Cut tiles stop here with their side edges alone; their links to metal are made from the
    // routing tiles.
    if (layer > t->nrouting) continue;
    for (int other : {layer + 1, layer - 1}) {
      if (other < 1 || other > t->nrouting) continue;
      const int cut = t->cut_between[layer][other];
      if (cut <= 0) continue;
      for_tiles(rtilesG[cut], r, [&](YTILE *c, const YRECT &) {
        auto it = g.node.find(c);
        if (it != g.node.end() && member(data_of(c)->net)) {
          // Both directions are entered because the cut's own turn adds none. At 1.0 per edge,
          // going from one layer to the next costs 2.0.
          g.edges[i].push_back({it->second, 1.0});
          g.edges[it->second].push_back({static_cast<int>(i), 1.0});
        }
        return true;
      });
    }
  }
  return true;
}

// Returns the highest layer on the shortest paths from driver tiles to sink tiles, or 0 when there
// is no graph or no usable driver. As a side effect it resets and refills antenna_layer in the
// pins of the set.
int antenna_max_layer(const std::vector<int> &nets, int net) {
  AntennaGraph g;
  if (!antenna_build_graph(nets, g)) return 0;
  std::vector<std::pair<RouterGpin *, int>> sources, sinks;
  for (int n : nets)
    for (YGPIN *p = netarrayG[n]->pins; p; p = p->netnext) {
      RouterGpin *rp = rpin(p);
      rp->antenna_layer = 0;
      const bool source = antenna_driver_pin(p) && !antenna_design_port_pin(p);
      for (int i = 1; i <= rp->ntiles; i++) {
        const PinTile &pt = rp->tiles[i];
        if (!pt.data) continue;
        YTILE *t = Ytile_find(rtilesG[pt.data->layer], (pt.rect.x1 + pt.rect.x2) / 2, (pt.rect.y1 + pt.rect.y2) / 2);
        auto it = t ? g.node.find(t) : g.node.end();
        (source ? sources : sinks).push_back({rp, it == g.node.end() ? -1 : it->second});
      }
    }
  int result = 0;
  bool any = false;
  for (auto [pin, node] : sources) {
    if (node < 0) {
      Ymessage_print(YMSG_ERROR, "antenna_max_layer", "Could not find source node.\n");
      continue;
    }
    any = true;
    const std::vector<int> top = path_layers(g, node);
    for (auto [sink, s] : sinks) {
      if (s < 0 || !top[s]) continue;
      // A sink keeps the smallest value over the driver tiles that reach it, while result keeps
      // the largest: tops of 3 and 2 leave 2 in the pin and return 3.
      if (!sink->antenna_layer || sink->antenna_layer > top[s]) sink->antenna_layer = static_cast<unsigned short>(top[s]);
      result = std::max(result, top[s]);
    }
  }
  if (!any) {
    Ymessage_print2(YMSG_WARNING, "antenna_max_layer", "No driver found on net:%d\n", net);
    Ymessage_print(YMSG_WARNING, nullptr, "Antenna processing impossible.\n\n");
  }
  return result;
}
