// Whole nets on the grid: the net's pins and routing grouped by tracing,
// then one connection at a time from the smallest group to the others,
// each routed with tries per rip-up level (the crossed nets ripped up and
// rerouted one level lower, net first or victims first), the groups merged
// along each path found.  Also the connectivity answers of the engine
// interface: how many groups a net's pins still form, and its groups.
#include <algorithm>
#include <cmath>

#include "grid.h"
#include "maze.h"
#include "net_groups.h"
#include "pins.h"
#include "search.h"
#include "yhash.h"
#include "ymessage.h"

namespace {

RouterTech *tech() { return router_tech(); }

unsigned tile_type(int layer) { return static_cast<unsigned>(layer) | GR_OBJ_REAL | GR_OBJ_TILE; }

// Traces the net from a tile and joins what it reaches to `group`'s group
// (the trace enters every object it reaches, the tile too, in the map).
void trace_into(GridGroups &g, YTILE *tile, int layer, const void *group, int net) {
  for (const void *o : grTraceNet(tile, tile_type(layer), &g.objects, net).order) g.join(group, o);
}

// The first port tile of a pin on the real planes, and its layer.
YTILE *first_port(YGPIN *p, int *layer) {
  YTILE *t = find_gpin_tile(PLANE_REAL, p, layer);
  return t ? t : find_gpin_equiv_tile(PLANE_REAL, p, layer);
}

int tile_layer(YTILE *t) { return t && t->data ? static_cast<TILEDATA *>(t->data)->layer : 0; }

// Whether a group has a grid point on a layer the search can leave from.
bool has_access(const GridGroups &g, const std::vector<const void *> &group) {
  for (const void *o : group) {
    auto it = g.objects.find(o);
    if (it == g.objects.end() || (it->second & GR_OBJ_MASK) != GR_OBJ_POINT) continue;
    if (rgrid2layer(static_cast<const RGRIDPOINT *>(o)) >= ginfoG->first_vertical) return true;
  }
  return false;
}

// The rerouting order of the nets a path ripped up: by priority, the
// failure rate and the share of the net's length taken away.
std::vector<int> ripped_order(const GridRipupSet &set) {
  std::vector<int> order;
  for (const auto &[net, entry] : set) {
    if (net < 1 || net > numnetsG || !netarrayG[net]) continue;
    RouterNet *n = rnet(net);
    double taken = 0;
    for (const RGRIDPOINT *p : entry.points) taken += tech()->pitch[rgrid2layer(p)];
    double share = std::fabs(n->length) >= 0.00001 ? taken / n->length : taken > 1 ? 0.5 : 0;
    n->priority = n->failures / static_cast<double>(std::max(1, n->failures + n->successes)) + share * 0.5;
    order.push_back(net);
  }
  if (order.size() >= 2)
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return compare_prioritize(&a, &b) < 0; });
  return order;
}

// The net's groups traced with the shorts met on the way not reported.
std::unique_ptr<GridGroups> quiet_connected_routes(int net) {
  const int saved = vmodeG & VMODE_QUIET_GRID_SHORTS;
  vmodeG |= VMODE_QUIET_GRID_SHORTS;
  auto g = grFindConnectedRoutes(net);
  vmodeG = (vmodeG & ~VMODE_QUIET_GRID_SHORTS) | saved;
  return g;
}

}  // namespace

const void *GridGroups::find(const void *o) {
  const void *root = o;
  while (parent[root] != root) root = parent[root];
  while (parent[o] != root) {
    const void *next = parent[o];
    parent[o] = root;
    o = next;
  }
  return root;
}

void GridGroups::add(const void *o) {
  if (!parent.emplace(o, o).second) return;
  position.emplace(o, order.size());
  order.push_back(o);
}

void GridGroups::join(const void *a, const void *b) {
  add(a);
  add(b);
  const void *ra = find(a), *rb = find(b);
  if (ra == rb) return;
  // The group grouped first stays the representative.
  if (position[rb] < position[ra]) std::swap(ra, rb);
  parent[rb] = ra;
}

std::vector<std::vector<const void *>> GridGroups::sets() {
  std::vector<std::vector<const void *>> out;
  std::unordered_map<const void *, size_t> index;
  for (const void *o : order) {
    auto [it, fresh] = index.emplace(find(o), out.size());
    if (fresh) out.emplace_back();
    out[it->second].push_back(o);
  }
  return out;
}

std::unique_ptr<GridGroups> grFindConnectedRoutes(int net) {
  if (!ginfoG || net < 1 || net > numnetsG || !netarrayG[net] || rnet(net)->npins < 2) return nullptr;
  auto g = std::make_unique<GridGroups>();
  const bool global = (rnet(net)->flags & NETF_GLOBAL) != 0;
  const void *first_group = nullptr;
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    if (!pin_routed(p)) continue;
    int layer = 0;
    YTILE *tile = first_port(p, &layer);
    if (!tile) continue;
    if (!g->grouped(tile)) {
      g->add(tile);
      trace_into(*g, tile, layer, tile, net);
    }
    for (YTILE *port : pin_port_tiles(p, PLANE_REAL)) {
      const bool traced = g->grouped(port);
      g->join(tile, port);
      if (!traced) trace_into(*g, port, tile_layer(port), tile, net);
    }
    // A global net's pins are one conductor from the start.
    if (global) {
      if (first_group) g->join(first_group, tile);
      first_group = first_group ? first_group : tile;
    }
  }
  return g;
}

int grNetUnconnectedPins(int net, int) {
  auto g = grFindConnectedRoutes(net);
  if (!g) return 0;
  size_t groups = g->sets().size();
  return groups ? static_cast<int>(groups) - 1 : 0;
}

// Each group keyed by its first tile holds the group's tiles of the real
// planes: the callers read the groups as tiles, and the grid's own objects
// (points, gridless pieces) are not tiles.  While the real planes hold the
// grid's routing (rebuilt since the grid last changed) the groups are
// traced in them, so that they hold the routing's tiles too.
YHASH *grTraceNetRoutes(YNET *record, int net, int *missing, int flags) {
  if (ginfoG && !(umodeG & UMODE_GRID_IN_USE)) return trace_net_routes(record, net, missing, flags);
  if (missing) *missing = 0;
  auto g = quiet_connected_routes(net);
  if (!g) return nullptr;
  auto sets = g->sets();
  if (sets.empty()) return nullptr;
  YHASH *groups = Yhash_init_pointer(static_cast<long>(sets.size()));
  for (const auto &set : sets) {
    YHASH *tiles = nullptr;
    for (const void *o : set) {
      if (!(g->objects[o] & GR_OBJ_TILE)) continue;
      if (!tiles) {
        tiles = Yhash_init_pointer(static_cast<long>(set.size()));
        Yhash_insert(groups, o, tiles);
      }
      Yhash_insert(tiles, o, const_cast<void *>(o));
    }
  }
  return groups;
}

int grRoute(ROUTEREQ *r, int level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, unsigned flags) {
  const int net = r->net;
  RouterNet *n = rnet(net);
  const int T = tech()->tries > 0 ? tech()->tries : 5;
  const int half = std::max(2, static_cast<int>(std::lround(0.45 * T)));
  const bool ripup = level > 0, journal = undo != nullptr;
  // A crossing path at level 0 rips nothing up: it is kept only while
  // errors are allowed, else the try fails.
  const bool errors_allowed = (umodeG & UMODE_ALLOW_ERRORS) != 0;
  // The points a failed try records are for this connection's later tries.
  const auto saved_illegal = ginfoG->illegal;
  bool net_first = true, success = false;
  for (int tries = 0;; tries++) {
    net_install_restrictions(net);
    ILLEGAL *search_record = net_first ? illegal : illegal_init();
    RPATH *path = subnetRoute(r, ripup, level, banned, search_record, nullptr);
    if (!path) {
      umodeG &= ~0x20;
      net_remove_restrictions(net);
      if (search_record != illegal) illegal_discard(search_record);
      break;
    }
    RPATH *crossing = grUsedIllegalGrids(path);
    const int mark = journal ? grBackTraceSet() : 0;
    if (crossing && !ripup)
      Ymessage_print2(YMSG_ERROR, "grRoute", "illegal solids found in level 0 while routing net:%d.\n", net);
    bool rip_failed = false, ok = false;
    int failed_net = 0;
    GridRipupSet *set = nullptr;
    if (crossing && ripup) {
      set = grRipupInit();
      if (grRipupNets(r, crossing, set)) {
        rip_failed = true;
        if (journal) grBackTraceRestore(mark);
      } else {
        path = net_first ? subnetRoute(r, 0, level, banned, search_record, nullptr) : nullptr;
      }
    }
    umodeG &= ~0x20;
    net_remove_restrictions(net);
    if (!rip_failed) {
      if (crossing && !ripup && !errors_allowed) {
        ok = false;
      } else if (path) {
        ok = path_write_route(path, r, "grRoute");
        if (!ok) tries = T;  // every try finds a path just as unwritable
      } else if (net_first) {
        Ymessage_print2(YMSG_WARNING, "grRoute", "Failed to route an obstacle free net:%d\n", net);
      } else {
        ok = true;
      }
      if (ok && crossing && ripup) {
        unsigned *victims_banned = alloc_banned_nets(banned);
        ban_net(victims_banned, net);
        ILLEGAL *record = net_first ? illegal_init() : illegal;
        for (int victim : ripped_order(*set)) {
          routing_netG = victim;
          int again = grNetRoute(victim, level - 1, undo, victims_banned, record, 0, flags, nullptr, nullptr);
          routing_netG = net;
          if (!again) {
            ok = false;
            failed_net = victim;
            break;
          }
          rnet(victim)->rerouted = 1;
        }
        if (record != illegal) illegal_discard(record);
        free_banned_nets(victims_banned);
        if (!net_first && ok) {
          path = subnetRoute(r, 0, level, banned, illegal, nullptr);
          ok = path && path_write_route(path, r, "grRoute");
        }
      }
      if (crossing && (!ok || level != static_cast<int>(journal)))
        grIllegalUpdate(crossing, illegal, half < tries ? 1 : 0, set, failed_net);
      if (!ok && journal) {
        grBackTraceRestore(mark);
        if (mark == 0) grBackTraceDisable();
      }
      if (!ok && (umodeG & UMODE_ROUTE_TIMER)) {
        route_timer_update();
        if (umodeG & UMODE_TIMER_EXPIRED) tries = T + 1;
      }
      if (!ok && ripup && tries >= half) net_first = !net_first;
    }
    delete set;
    if (search_record != illegal) illegal_discard(search_record);
    // Only a successful try's own path stays in the request.
    if (crossing && crossing != path) pathFree(crossing, 0);
    if (!ok && path) pathFree(path, 0), path = nullptr;
    r->path = path;
    if (ok) {
      success = true;
      break;
    }
    if (tries + 1 > T) break;
  }
  ginfoG->illegal = saved_illegal;
  if (!success)
    n->failures++;
  else if (level <= 0)
    n->successes++;
  return success ? 1 : 0;
}

int grNetRoute(int net, int level, RouteList *undo, unsigned *banned, ILLEGAL *illegal, int, unsigned flags,
               YGPIN *source, YGPIN *) {
  if (!ginfoG || net < 1 || net > numnetsG || !netarrayG[net]) return 0;
  RouterNet *n = rnet(net);
  if (n->npins < 2) return 0;
  const bool global = (flags & ROUTE_GLOBAL) != 0;
  const int limit = (level > 0 && multi_ripup_in_progressG) ? 20 * n->npins : (global ? 10 : 2) * n->npins;
  auto groups = quiet_connected_routes(net);
  if (!groups) return 0;
  umodeG |= UMODE_GRID_IN_USE | UMODE_CHANGED;
  int layer = 0;
  YTILE *source_tile = source ? first_port(source, &layer) : nullptr;
  int result = 0;
  for (int count = 1;; count++) {
    auto sets = groups->sets();
    if (sets.size() < 2) {
      result = 1;
      break;
    }
    size_t from = 0;
    if (source_tile && groups->grouped(source_tile)) {
      const void *root = groups->find(source_tile);
      for (size_t i = 0; i < sets.size(); i++)
        if (groups->find(sets[i].front()) == root) from = i;
    } else {
      for (size_t i = 1; i < sets.size(); i++)
        if (sets[i].size() < sets[from].size()) from = i;
    }
    ROUTEREQ r;
    r.net = net;
    r.objects = groups->objects;
    for (size_t i = 0; i < sets.size(); i++) {
      auto &side = i == from ? r.sources : r.targets;
      for (const void *o : sets[i]) side.push_back(const_cast<void *>(o));
      // In the gridded mode a group without a point on a layer the search
      // leaves from reaches the grid through access nodes.
      if (routerG == 2 && !has_access(*groups, sets[i]))
        for (const void *o : sets[i]) r.objects[o] |= GR_OBJ_NO_ACCESS;
    }
    if (!(global ? grGroute(&r, banned, illegal) : grRoute(&r, level, undo, banned, illegal, flags))) {
      pathFree(r.path, 0);
      break;
    }
    if (r.path) {
      // The path's objects joined into one group: its new points in the
      // path's order (so that the groups list them alike in every run),
      // then its terminal objects, which are grouped already.
      const GridObjects &found = *r.path->objects;
      const void *previous = nullptr;
      auto take = [&](const void *o) {
        auto it = found.find(o);
        if (it == found.end()) return;
        groups->objects.emplace(o, it->second);
        if (previous) groups->join(previous, o);
        groups->add(o);
        previous = o;
      };
      for (const RPATHNODE *node = r.path->first; node; node = node->next) take(node->point);
      for (const auto &[o, type] : found)
        if (groups->grouped(o)) take(o);
      if (global)
        grGrouteSavePath(&r);
      else
        pathFree(r.path, 0);
      r.path = nullptr;
    }
    if (umodeG & UMODE_ROUTE_TIMER) {
      route_timer_update();
      if (umodeG & UMODE_TIMER_EXPIRED) break;
    }
    if (umodeG & UMODE_ONE_CONNECTION) {
      result = 1;
      break;
    }
    if (!undo && !multi_ripup_in_progressG) {
      grBackTraceFlush(0);
      grBackTraceSet();
    }
    if (count > limit) {
      if (!(umodeG & UMODE_QUIET_PASSES)) {
        Ymessage_print2(YMSG_ERROR, "grNetRoute", "Ran into an infinite loop.  Please report.\n");
        Ymessage_print2(YMSG_ERROR, nullptr,
                        "Sometimes this occurs because of bad via definitions.\nPlease check vias to make sure cut "
                        "layers are correct.\n\n");
      }
      break;
    }
  }
  return result;
}
