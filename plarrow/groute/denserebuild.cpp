// The rebuild of a net's tree around dense regions: the segments crossing
// the net's maximum-density intervals are cut out and the pieces left are
// joined again by a spanning tree whose edge cost steers away from them.
// The rebuild is made on copies and kept only when the estimated chip
// area does not grow; otherwise the tree, the densities and the feed
// counts are put back as they were.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "model.h"
#include "regions.h"
#include "yrow.h"
#include "ypinmst.h"
#include "ytechno.h"

namespace {

// The dense regions of the net last asked for: per region and layer the
// coordinate intervals of its maximum-density runs.
struct DENSEINTERVALS {
  std::vector<int> regions;
  std::vector<std::vector<std::vector<std::pair<int, int>>>> runs;  // [region][layer]
};
DENSEINTERVALS denseG;

int steiner_funcG = 1;
bool impossible_edgeG;
int rejected_rebuildsG;

bool vertical_layer(int layer) { return techG && layer >= 1 && layer <= techG->num_routing && techG->direction[layer] == 2; }

// Each density piece of a segment: fn(region, layer, from, to) over the
// grid range it covers.
template <class F>
void each_piece(SEGMENT *seg, F fn) {
  int lo, hi, layer;
  for (int r = find_segment_region(seg, &lo, &hi, &layer, 1); r > 0; r = find_segment_region(seg, &lo, &hi, &layer, 0)) {
    if (lo == hi) continue;
    int from, to;
    density_range(r, layer, lo, hi, &from, &to);
    if (from < to) fn(r, layer, lo, hi, from, to);
  }
}

// The track counts of the regions a segment's pieces lie in, taken fresh
// from their grids the first time a region is met.
void note_regions(SEGMENT *seg, std::map<int, int> *before) {
  each_piece(seg, [&](int r, int, int, int, int, int) {
    if (!before->count(r)) (*before)[r] = calc_region_density(r);
  });
}

// The segment's pieces out of the densities; the change of the largest
// local densities over their spans added to *local.
void remove_segment_density(SEGMENT *seg, int *local) {
  each_piece(seg, [&](int r, int layer, int, int, int from, int to) {
    const int before = max_local_density(r, layer, from, to);
    subtract_segment(r, layer, from, to);
    *local += max_local_density(r, layer, from, to) - before;
  });
}

void add_pieces(SEGMENT *seg, int *local) {
  each_piece(seg, [&](int r, int layer, int, int, int from, int to) {
    const int before = max_local_density(r, layer, from, to);
    add_segment(r, layer, from, to);
    *local += max_local_density(r, layer, from, to) - before;
  });
}

// What a state costs before it is added: 1 when it raises a region's
// maximum, and its largest local density.
std::pair<int, int> state_cost(SEGMENT *seg) {
  int raise = 0, dense = 0;
  each_piece(seg, [&](int r, int layer, int lo, int hi, int from, int to) {
    raise = std::max(raise, inside_max_density(r, layer, lo, hi));
    dense = std::max(dense, max_local_density(r, layer, from, to));
  });
  return {raise, dense};
}

// A new segment into the densities, an L or one-row segment in the better
// of its two states.
void add_segment_density(SEGMENT *seg, int *local, std::map<int, int> *before) {
  if (!(seg->flags & (SEG_COMPLEX | SEG_SOLID | SEG_LADDER))) {
    const uint32_t now = seg_state(seg), alt = new_segment_state(seg, 0);
    const auto keep = state_cost(seg);
    set_seg_state(seg, alt);
    const auto other = state_cost(seg);
    if (keep < other) set_seg_state(seg, now);
  }
  note_regions(seg, before);
  add_pieces(seg, local);
}

// Row matching of a segment's ends through the core (c the centre line of
// a row).
double row_centre(int row) { return (barrayG[row]->bottom + barrayG[row]->top) / 2; }

// The port a node's first segment uses there.
int first_segment_port(YGPIN *node) {
  const ADJ *a = pgpin(node)->adj;
  if (!a) return 0;
  int p1, p2;
  segment_ports(a->seg, &p1, &p2);
  return a->seg->node1 == node ? p1 : p2;
}

double rebuild_edge_cost(YGPIN *u, YGPIN *v, int *pu, int *pv, void *) {
  double best = std::ldexp(1.0, 51);
  const int nu = node_port_count(u), nv = node_port_count(v);
  const bool uneq_u = (rmodeG & 0x80) && unequiv_pin(u), uneq_v = (rmodeG & 0x80) && unequiv_pin(v);
  const bool through = core_route(u, v, 0);
  const int ru = pgpin(u)->row, rv = pgpin(v)->row;
  for (int i = 1; i <= nu; i++) {
    if (uneq_u && first_segment_port(u) && i != first_segment_port(u)) continue;
    int xu, yu;
    const int au = find_port_pos(u, i, &xu, &yu);
    for (int j = 1; j <= nv; j++) {
      if (uneq_v && first_segment_port(v) && j != first_segment_port(v)) continue;
      int xv, yv;
      const int av = find_port_pos(v, j, &xv, &yv);
      if (!area_optimizeG) {
        if (through && !adj_rows(u, v, xu, yu, xv, yv)) continue;
        if (!through && au != av && ((ru && pgpin(v)->adj) || (!ru && rv && pgpin(u)->adj))) continue;
      }
      const double dx = std::abs(xu - xv), dy = std::abs(yu - yv);
      double cost = dx + dy;
      if (steiner_funcG == 2) cost = dx + 10 * dy;
      else if (steiner_funcG == 3) cost = (detect_dense_cross(xu, yu, xv, yv, nullptr) + 2) * dx + dy;
      if (cost < best) best = cost, *pu = i, *pv = j;
    }
  }
  return best;
}

// A spanning-tree edge between two pieces becomes a marked new segment.
void rebuild_mst_edge(YGPIN *u, YGPIN *v, void *client) {
  auto &pieces = *static_cast<PIECES *>(client);
  if (pieces.find(u) == pieces.find(v)) return;
  int pu = 0, pv = 0;
  if (rebuild_edge_cost(u, v, &pu, &pv, nullptr) >= std::ldexp(1.0, 51)) {
    impossible_edgeG = true;
    return;
  }
  SEGMENT *seg = make_seg(u, v, 0);
  seg->ports = static_cast<unsigned char>(seg->node1 == u ? (pu & 0xf) | (pv & 0xf) << 4 : (pv & 0xf) | (pu & 0xf) << 4);
  initialize_switch(seg);
  if ((rmodeG & 0x80) && (unequiv_pin(u) || unequiv_pin(v))) seg->flags |= SEG_SOLID;
  if (determine_complex_seg(seg)) {
    if (area_optimizeG) {
      max_core_overlap(seg);
    }
    if (seg->flags & SEG_COMPLEX) rebuild_complex(seg);
  }
  pieces.join(u, v);
  seg->flags |= SEG_MARK;
}

double chip_estimate(double longest, int tracks) { return longest * (tracks * double(track_pitchG) + total_row_heightG); }

void row_needs(std::vector<int> *needs) {
  needs->assign(numRowsG + 1, 0);
  for (int r = 1; r <= numRowsG; r++) (*needs)[r] = row_need(r);
}

}  // namespace

int adj_rows(YGPIN *u, YGPIN *v, int, int yu, int, int yv) {
  int ru = pgpin(u)->row, rv = pgpin(v)->row;
  if (ru && rv) {
    if (std::abs(ru - rv) > 1) return 0;
    if (ru == rv) {
      if (ru == 0) return 0;
      const double c = row_centre(ru);
      return !((yu < c && yv > c) || (yu > c && yv < c));
    }
    if (ru < rv) std::swap(ru, rv), std::swap(yu, yv);  // ru the upper row
    return yu <= row_centre(ru) && yv >= row_centre(rv);
  }
  const int row = ru ? ru : rv, y = ru ? yu : yv;
  if (!row) return 0;
  return (row == 1 && y <= row_centre(1)) || (row == numRowsG && y >= row_centre(numRowsG));
}

void set_steiner_func(int mode) { steiner_funcG = mode; }

int num_dense_crossings(int net) {
  denseG.regions.clear();
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
    int lo, hi, layer;
    for (int r = find_segment_region(s, &lo, &hi, &layer, 1); r > 0; r = find_segment_region(s, &lo, &hi, &layer, 0))
      if (std::find(denseG.regions.begin(), denseG.regions.end(), r) == denseG.regions.end() &&
          seg_inside_max_density(r, layer, lo, hi))
        denseG.regions.push_back(r);
  }
  return static_cast<int>(denseG.regions.size());
}

std::vector<int> *find_density_regions(int net) {
  if (!num_dense_crossings(net)) return nullptr;
  denseG.runs.assign(num_regsG + 1, {});
  for (int r : denseG.regions) {
    auto &layers = denseG.runs[r];
    layers.assign(region_layers() + 1, {});
    for (int l = 1; l <= region_layers(); l++) {
      if (r >= static_cast<int>(routing_gridG.size()) || l >= static_cast<int>(routing_gridG[r].size())) continue;
      const std::vector<GRIDENTRY> &g = routing_gridG[r][l];
      const int m = max_list_density(r, l);
      if (m <= 0 || g.size() < 3) continue;
      for (size_t k = 1; k + 1 < g.size(); k++) {
        if (g[k].density != m) continue;
        size_t e = k;
        while (e + 2 < g.size() && g[e + 1].density == m) e++;
        layers[l].push_back({g[k - 1].coord, g[e + 1].coord});
        k = e;
      }
    }
  }
  return &denseG.regions;
}

int detect_dense_cross(int x1, int y1, int x2, int y2, std::vector<int> *set) {
  const std::vector<int> &regions = set ? *set : denseG.regions;
  int n = 0;
  for (int r : regions) {
    if (r >= static_cast<int>(denseG.runs.size())) continue;
    const auto &layers = denseG.runs[r];
    for (int l = 1; l < static_cast<int>(layers.size()); l++) {
      const int a = vertical_layer(l) ? std::min(y1, y2) : std::min(x1, x2);
      const int b = vertical_layer(l) ? std::max(y1, y2) : std::max(x1, x2);
      for (auto [lo, hi] : layers[l])
        if (lo <= b && a <= hi) {
          n++;
          break;
        }
    }
  }
  return n;
}

void remove_new_seg(SEGMENT *seg) {
  each_piece(seg, [](int r, int layer, int, int, int from, int to) { subtract_segment(r, layer, from, to); });
}

void add_old_seg(SEGMENT *seg) {
  each_piece(seg, [](int r, int layer, int, int, int from, int to) { add_segment(r, layer, from, to); });
}

void free_rebuild_mem() {
  denseG = DENSEINTERVALS{};
}

int rebuild_steiner(int net, std::vector<int> *dense, int mode, SEGMENT *) {
  set_steiner_func(mode & 3);
  const double O = chip_estimate(longest_row_lengthG, ytracksG);
  const double longest0 = longest_row_lengthG;
  const int longest_row0 = longest_rowG;
  impossible_edgeG = false;
  // The copies become the net's list; the old list waits aside.
  std::vector<SEGMENT *> old;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) old.push_back(s);
  netsegHeadG[net] = nullptr;
  // The regions' track counts before the rebuild touched them: the track
  // change is measured over them, and a rejected rebuild counts them again.
  std::map<int, int> tracks;
  int D = 0;
  std::vector<SEGMENT *> removed, stayed;
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    SEGMENT *s = *it;
    s->flags &= ~(SEG_MARK | SEG_MERGED);
    int p1, p2, x1, y1, x2, y2;
    segment_ports(s, &p1, &p2);
    find_port_pos(s->node1, p1, &x1, &y1);
    find_port_pos(s->node2, p2, &x2, &y2);
    const bool crossing = (area_optimizeG || !(s->flags & SEG_COMPLEX)) && detect_dense_cross(x1, y1, x2, y2, dense) > 0;
    if (crossing) {
      note_regions(s, &tracks);
      remove_segment_density(s, &D);
      s->flags |= SEG_MARK;
      removed.push_back(s);
      continue;
    }
    stayed.push_back(s);
    SEGMENT *c = make_seg(s->node1, s->node2, 0);
    c->node1 = s->node1, c->node2 = s->node2;
    c->ports = s->ports, c->flags = s->flags, c->alt_ports = s->alt_ports, c->route_bits = s->route_bits;
    if (s->cseg) clone_cseg(s, c);
  }
  // The pieces left, and the spanning tree that joins them again.
  PIECES pieces = net_components(net);
  mst_clear();
  for (YGPIN *p = netarrayG[net]->pins; p; p = p->netnext) {
    pgpin(p)->state = pieces.members(p) < 2 ? NODE_ALONE : NODE_JOINED;
    mst_add_pin(p);
  }
  std::vector<YGPIN *> dropped;
  if (mode & 0x08)
    for (STEINERCELL *c = steinerHeadG[net]; c; c = c->next) {
      PGPIN *s = pgpin(c->node);
      if (!is_steiner(c->node) || s->state == NODE_STEINER_RETIRED) continue;
      if (pieces.members(c->node) < 2) {
        s->state = NODE_STEINER_DROP;
        dropped.push_back(c->node);
      } else {
        s->state = NODE_STEINER_KEPT;
        mst_add_pin(c->node);
      }
    }
  mst_create(rebuild_edge_cost, rebuild_mst_edge, &pieces);
  std::vector<SEGMENT *> made;
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
    if (s->flags & SEG_MARK) made.push_back(s);
  std::vector<int> needs;
  if (area_optimizeG) {
    row_needs(&needs);
    for (SEGMENT *s : removed) process_feed_cross(s, 0x20);
  }
  for (SEGMENT *s : made) {
    add_segment_density(s, &D, &tracks);
    if (area_optimizeG) process_feed_cross(s, 0x10);
  }
  int T = 0;
  for (auto [r, before] : tracks) T += calc_region_density(r) - before;
  int N = 0;
  if (area_optimizeG) {
    for (YGPIN *n : dropped) update_steiner_crossing(n, 0x20);
    for (int r = 1; r <= numRowsG; r++) N += row_need(r) - needs[r];
  }
  const int row = calc_longest_row(1);
  double A = chip_estimate(row ? calc_rowlen(row) : longest_row_lengthG, T + ytracksG);
  if (++rejected_rebuildsG > 1000 && std::fabs(A - O) < 1e-9 && D <= 1) D = 0;
  if (impossible_edgeG) A = 2 * O, N = 1;
  const bool keep = A < O || (A == O && (D <= 0 || N < 0)) || ((rmodeG & 0x1000) && N < 0);
  if (keep) {
    ytracksG += T, tracksG += T;
    rejected_rebuildsG = 0;
    for (SEGMENT *s : removed) {
      if (area_optimizeG) process_feed_cross(s, 0x0A);
      delete_seg(s, 1);
    }
    for (SEGMENT *s : made) {
      if (area_optimizeG) process_feed_cross(s, 0x05);
      add_adj(s->node1, s), add_adj(s->node2, s);
    }
    if (area_optimizeG) {
      for (YGPIN *n : dropped) update_steiner_crossing(n, 0x0A), pgpin(n)->state = NODE_STEINER_RETIRED;
      set_feed_penalty(find_feed_penalty());
    }
    // The old segments that stayed: their copies serve in their place.
    for (SEGMENT *s : stayed) delete_seg(s, 1);
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
      if (!(s->flags & SEG_MARK)) add_adj(s->node1, s), add_adj(s->node2, s);
    return 1;
  }
  for (SEGMENT *s : made) remove_new_seg(s);
  for (SEGMENT *s : removed) add_old_seg(s);
  for (auto [r, before] : tracks) calc_region_density(r);
  if (area_optimizeG) {
    for (int r = 1; r <= numRowsG; r++) set_row_need(r, needs[r]);
    for (YGPIN *n : dropped) update_steiner_crossing(n, 0x10), pgpin(n)->state = NODE_STEINER_KEPT;
  }
  longest_row_lengthG = longest0, longest_rowG = longest_row0;
  while (netsegHeadG[net]) delete_seg(netsegHeadG[net], 0);
  // The old list back, in its order.
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    SEGMENT *s = *it;
    s->flags &= ~SEG_MARK;
    s->prev = nullptr, s->next = netsegHeadG[net];
    if (s->next) s->next->prev = s;
    netsegHeadG[net] = s;
  }
  return 0;
}
