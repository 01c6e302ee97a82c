// Area minimisation: the nets whose multi-layer routes run through the
// regions on the critical paths of the core's compaction graphs are routed
// again over the region graph in area mode; a new route replaces the old
// one when the chip area estimate over those paths falls.  Longer routes
// wait in a queue and are tried after the paths, shortest first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>
#include <set>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "regions.h"
#include "ydeck.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "ytechno.h"

namespace {

// A complex segment's pieces leave the net lists of their regions.
void segment_remove(SEGMENT *seg) {
  const std::vector<RSEG *> *route = cseg_route(seg->cseg);
  if (!route) return;
  const int net = seg->node1->net;
  bool missing = false;
  for (RSEG *piece : *route) {
    const int region = rseg_region(*piece), layer = rseg_layer(*piece);
    const int k = find_net_in_region(region, layer, net);
    if (!k) {
      missing = true;
      continue;
    }
    std::vector<RDETAIL> &list = *region_details(region, layer);
    std::vector<RSEG *> &pieces = list[k - 1].pieces;
    const auto at = std::find(pieces.begin(), pieces.end(), piece);
    missing |= at == pieces.end();
    if (at != pieces.end()) pieces.erase(at);
    if (pieces.empty()) list.erase(list.begin() + (k - 1));
  }
  if (missing) Ymessage_print2(YMSG_ERROR, "segment_remove", "Can't find segment for net:%d\n", net);
}

// Whether a piece on the layer of the region runs across a critical region
// the costly way: along x on a vertical layer of a longest x path region
// for DIR_X, along y on a horizontal layer of a longest y path region for
// DIR_Y.
bool costly(const RREGION *r, int layer, const RSEG &p, int dir) {
  if (layer < 1 || layer >= static_cast<int>(r->layer_flags.size())) return false;
  if (dir == DIR_X) return techG->direction[layer] == 2 && (r->layer_flags[layer] & CRIT_X) && p.y1 != p.y2;
  return techG->direction[layer] == 1 && (r->layer_flags[layer] & CRIT_Y) && p.x1 != p.x2;
}

double segment_route_length(SEGMENT *s) {
  if (s->flags & SEG_COMPLEX) {
    double sum = 0;
    if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
      for (const RSEG *p : *route) sum += std::abs(p->x2 - p->x1) + std::abs(p->y2 - p->y1);
    return sum;
  }
  int p1, p2, x1, y1, x2, y2;
  segment_ports(s, &p1, &p2);
  find_port_pos(s->node1, p1, &x1, &y1);
  find_port_pos(s->node2, p2, &x2, &y2);
  return std::abs(x1 - x2) + std::abs(y1 - y2);
}

double net_route_length(int net) {
  double sum = 0;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) sum += segment_route_length(s);
  return sum;
}

// A new route of a net: its segments and complex Steiner points, kept out
// of the net's lists until it is accepted.
struct REROUTE {
  int net;
  CROUTECONTEXT route;
  int crossings;
  double length;
};

struct LongerLast {
  bool operator()(const REROUTE *a, const REROUTE *b) const {
    if (std::fabs(a->length - b->length) < 0.00001) return a->crossings > b->crossings;
    return a->length > b->length;
  }
};

struct AREAMIN {
  COREPATHS paths{};
  std::priority_queue<REROUTE *, std::vector<REROUTE *>, LongerLast> queue;
};

void free_reroute(REROUTE *c) {
  for (SEGMENT *s : c->route.segments) delete_seg(s, 0);
  for (YGPIN *n : c->route.nodes) YFREE(n);
  delete c;
}

void reset_net_fields() {
  for (int net = 1; net <= numnetsG; net++) {
    PNET *n = pnet(net);
    n->crossings = 0, n->tried = 0;
  }
}

// The regions a set of segments passes, added to `regions`.
void collect_regions(SEGMENT *s, std::set<int> *regions) {
  int lo, hi, layer;
  for (int r = find_segment_region(s, &lo, &hi, &layer, 1); r > 0; r = find_segment_region(s, &lo, &hi, &layer, 0))
    regions->insert(r);
}

// The densities without the net's present segments and with `in`: the
// net's plain segments, which stay, and the new route's.
void swap_densities(const std::vector<SEGMENT *> &out, const std::vector<SEGMENT *> &in) {
  std::set<int> regions;
  for (int mode : {CROSS_REMOVE, CROSS_CLEAR})
    for (SEGMENT *s : out) process_cross_segments(s, mode);
  for (int mode : {CROSS_ADD, CROSS_CLEAR})
    for (SEGMENT *s : in) process_cross_segments(s, mode);
  for (SEGMENT *s : out) collect_regions(s, &regions);
  for (SEGMENT *s : in) collect_regions(s, &regions);
  for (int r : regions) calc_region_density(r);
}

// Tries the candidate against the chip area; on acceptance it becomes the
// net's route (the record is freed, its segments stay), otherwise the old
// route comes back and the candidate is freed.  Answers 1 when accepted.
int try_candidate(AREAMIN &a, REROUTE *c) {
  const int net = c->net;
  std::vector<SEGMENT *> old, kept = c->route.segments;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    old.push_back(s);
    if (!(s->flags & SEG_COMPLEX)) kept.push_back(s);
  }
  swap_densities(old, kept);
  if (!chip_area_reduction(&a.paths)) {
    swap_densities(kept, old);
    free_reroute(c);
    chip_area_reduction(&a.paths);
    return 0;
  }
  pnet(net)->route_length = c->length;
  for (SEGMENT *s : old)
    if (s->flags & SEG_COMPLEX) segment_remove(s);
  for (SEGMENT *s : c->route.segments)
    if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
      for (RSEG *p : *route) add_detail_piece(net, p);
  for (SEGMENT *s : old)
    if ((s->flags & SEG_COMPLEX) && s->cseg) delete_seg(s, 1);
  for (SEGMENT *s : c->route.segments) link_segment(s);
  for (YGPIN *n : c->route.nodes) add_to_steiner(net, n);
  // The old route's complex Steiner points that no segment reaches now go.
  for (STEINERCELL **link = &steinerHeadG[net]; *link;) {
    YGPIN *node = (*link)->node;
    if (node->mpin != &cstptG || pgpin(node)->adj) {
      link = &(*link)->next;
      continue;
    }
    STEINERCELL *cell = *link;
    *link = cell->next;
    YFREE(cell);
    YFREE(node);
  }
  delete c;
  return 1;
}

int piece_crossings(const SEGMENT *s) {
  int n = 0;
  if (const std::vector<RSEG *> *route = cseg_route(s->cseg))
    for (const RSEG *p : *route) {
      const int r = rseg_region(*p);
      if (r < 1 || r > num_regsG) continue;
      n += costly(regionsG[r], rseg_layer(*p), *p, DIR_X) || costly(regionsG[r], rseg_layer(*p), *p, DIR_Y);
    }
  return n;
}

// 0 nothing, 1 queued, 2 accepted.
int try_reroute(AREAMIN &a, int net) {
  auto *c = new REROUTE{net, {}, 0, 0};
  route_init(1);
  const int routed = route_complex_net(net, &c->route);
  route_finish();
  pnet(net)->tried = 1;
  if (!routed || c->route.segments.empty()) {
    free_reroute(c);
    return 0;
  }
  for (SEGMENT *s : c->route.segments) {
    c->length += segment_route_length(s);
    c->crossings += piece_crossings(s);
  }
  if (c->crossings > pnet(net)->crossings) {
    free_reroute(c);
    return 0;
  }
  if (c->length > pnet(net)->route_length) {
    std::printf("possible reroute for net %d\n", net);
    a.queue.push(c);
    return 1;
  }
  return try_candidate(a, c) ? 2 : 0;
}

int reroute_path(AREAMIN &a, YDECK *path, int dir) {
  std::set<int> nets;
  for (YCARD *card = path->top; card != Ydeck_sentinel(); card = card->down) {
    const RREGION *r = ynode_to_region(static_cast<YGRAPHNODE *>(card->data));
    if (!r) continue;
    const auto &layers = r->details;
    for (int l = 1; l < static_cast<int>(layers.size()); l++)
      for (const RDETAIL &e : layers[l]) {
        nets.insert(e.net);
        for (const RSEG *p : e.pieces)
          if (costly(r, l, *p, dir)) {
            pnet(e.net)->crossings++;
            break;
          }
      }
  }
  int result = 0;
  for (int net : nets) {
    if (pnet(net)->tried) continue;
    pnet(net)->route_length = net_route_length(net);
    result |= try_reroute(a, net);
  }
  return result;
}

// The queued candidates, shortest first; whether any was accepted.
bool try_queued(AREAMIN &a) {
  bool any = false;
  while (!a.queue.empty()) {
    REROUTE *c = a.queue.top();
    a.queue.pop();
    any |= try_candidate(a, c) != 0;
  }
  return any;
}

}  // namespace

void area_minimization() {
  build_detail_structures();
  const int passes = area_passesG < 0 ? 3 : area_passesG;
  AREAMIN a;
  bool changed = false;
  for (int pass = 1; pass <= passes; pass++) {
    Ymessage_print2(YMSG_PLAIN, "area_minimization", "iteration:%d\n", pass);
    free_core_paths(&a.paths);
    calc_core_area(&a.paths);
    reset_net_fields();
    int r = 0;
    for (int i = 1; i <= a.paths.ncritx; i++)
      if (a.paths.xpaths[i]) r |= reroute_path(a, a.paths.xpaths[i], DIR_X);
    for (int i = 1; i <= a.paths.ncrity; i++)
      if (a.paths.ypaths[i]) r |= reroute_path(a, a.paths.ypaths[i], DIR_Y);
    changed |= (r & 2) != 0;
    if (!(r & 1)) break;
    reset_net_fields();
    const bool accepted = try_queued(a);
    changed |= accepted;
    if (!accepted) break;
  }
  while (!a.queue.empty()) free_reroute(a.queue.top()), a.queue.pop();
  free_core_paths(&a.paths);
  // The densities changed position by position: the track total and the
  // density order follow them (the core area with them).
  if (changed) {
    tracksG = calc_density(0);
    sort_density_lists();
  } else {
    calc_core_area(nullptr);
  }
}
