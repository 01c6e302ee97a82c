// Switch moves: a segment's alternative state or the state that puts it
// into a chosen region, the track-count and capacity rules that judge a
// switch, and the density upkeep of an accepted one.
#include <algorithm>
#include <cstdlib>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"
#include "yrandom.h"
#include "yrow.h"

namespace {

int end_region(SEGMENT *seg, int end, int port) {
  int x, y;
  return find_port_pos(end == 1 ? seg->node1 : seg->node2, port, &x, &y);
}

// The region of each end's current port.
void current_regions(SEGMENT *seg, int *a, int *b) {
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  *a = end_region(seg, 1, p1);
  *b = end_region(seg, 2, p2);
}

bool loop_reportedG;

// The first piece of a segment as the densities see it.
int first_piece(SEGMENT *seg, int *lo, int *hi, int *layer) { return find_segment_region(seg, lo, hi, layer, 1); }

// The accepted switch from (r0, lo0..hi0) to (r1, lo1..hi1) on layer L:
// the densities and track counts follow.
void install_switch(int r0, int lo0, int hi0, int r1, int lo1, int hi1, int layer, int up, int down) {
  // The layer's maximum moves its region's count only where no other layer
  // of the region holds that count.
  const int before = region_tracks(regionsG[r0]) + region_tracks(regionsG[r1]);
  int from, to;
  density_range(r0, layer, lo0, hi0, &from, &to);
  subtract_segment(r0, layer, from, to);
  int &t0 = regionsG[r0]->tracks[layer];
  if (down) t0 = std::max(0, t0 - 1);
  density_range(r1, layer, lo1, hi1, &from, &to);
  add_segment(r1, layer, from, to);
  if (up) regionsG[r1]->tracks[layer]++;
  tracksG += region_tracks(regionsG[r0]) + region_tracks(regionsG[r1]) - before;
  // The chip's height grows with the horizontal tracks of channels only: a
  // row's tracks run over its cells, and vertical tracks add width.
  if (crosses(layer, DIR_Y))
    ytracksG += (up && regionsG[r1]->type != REGION_ROW) - (down && regionsG[r0]->type != REGION_ROW);
}

// A switch of seg into its alternative state, judged by rule (0 the track
// counts, 1 the capacities); force installs it without judging.
int switch_move(SEGMENT *seg, int r0, int lo0, int hi0, int c, int rule, bool force) {
  const uint32_t old = seg_state(seg);
  int l0 = 0, dummy_lo, dummy_hi;
  if (!first_piece(seg, &dummy_lo, &dummy_hi, &l0)) return 0;
  set_seg_state(seg, new_segment_state(seg, c));
  int lo1, hi1, l1;
  const int r1 = first_piece(seg, &lo1, &hi1, &l1);
  if (r1 == r0) {
    set_seg_state(seg, old);
    return 1;
  }
  if (r1 <= 0) {
    set_seg_state(seg, old);
    return 0;
  }
  const int L = l0;
  const int down = outside_max_density(r0, L, lo0, hi0) == 0;
  const int up = inside_max_density(r1, L, lo1, hi1) == 1;
  if (!force) {
    SWITCHCASE k{};
    k.up = up, k.down = down;
    k.t0 = regionsG[r0]->tracks[L], k.t1 = regionsG[r1]->tracks[L];
    if (!(up && down)) {
      int from, to;
      density_range(r0, L, lo0, hi0, &from, &to);
      k.E = max_local_density(r0, L, from, to);
      density_range(r1, L, lo1, hi1, &from, &to);
      k.G = max_local_density(r1, L, from, to);
    }
    k.k0 = regionsG[r0]->capacity[L], k.k1 = regionsG[r1]->capacity[L];
    const uint32_t now = seg_state(seg);
    k.F = rule ? 0.0 : calc_feed_cost(seg, old, now, 1, numRowsG);
    if (!switch_decision(&k, rule)) {
      set_seg_state(seg, old);
      return 0;
    }
    if (rule) k.F = calc_feed_cost(seg, old, now, 1, numRowsG);
    update_feed_cost(k.F);
  } else {
    update_feed_cost(calc_feed_cost(seg, old, seg_state(seg), 1, numRowsG));
  }
  feed_switch(seg, old, seg_state(seg));
  install_switch(r0, lo0, hi0, r1, lo1, hi1, L, up, down);
  return 1;
}

}  // namespace

int switch_decision(const SWITCHCASE *k, int capacity_rule) {
  const int d = k->up - k->down;
  if (d > 0) return 0;
  if (d < 0) return 1;
  const bool both = k->up && k->down;
  double cost;
  if (capacity_rule) {
    const double over1 = k->k1 < 0 ? 0 : k->t1 - k->k1 + (both ? 1 : 0);
    const double over0 = k->k0 < 0 ? 0 : k->t0 - k->k0 - (both ? 1 : 0);
    cost = over1 - over0;
    return cost > 0 ? 0 : 1;
  }
  if (!both) {
    const int H = k->G + k->t0 - k->E - k->t1;
    cost = std::abs(H + 2) - std::abs(H);
  } else {
    const int D = k->t0 - k->t1;
    cost = std::abs(D - 2) - std::abs(D);
  }
  if (cost == 0) cost = k->F;
  return cost > 0 ? 0 : 1;
}

int urcost(SEGMENT *seg, int region, int lo, int hi, int c) { return switch_move(seg, region, lo, hi, c, 0, false); }
int cap_cost(SEGMENT *seg, int region, int lo, int hi, int c) { return switch_move(seg, region, lo, hi, c, 1, false); }
void force_segment_flip(SEGMENT *seg, int region, int lo, int hi) { switch_move(seg, region, lo, hi, 0, 0, true); }

uint32_t new_segment_state(SEGMENT *seg, int) {
  SEGMENT s = *seg;
  if (seg_is_ladder(&s)) {
    int a, b;
    current_regions(seg, &a, &b);
    const int rung = seg_rung(&s);
    const long draws = std::max(1L, 1000L * std::abs(b - a));
    for (long i = 0; i < draws; i++) {
      const int pick = a < b ? a + Yacm_random() % (b - a + 1) : a;
      if (pick != rung && pick >= 1 && pick <= num_regsG && !regionsG[pick]->row) {
        set_seg_rung(&s, pick);
        return seg_state(&s);
      }
    }
    if (!loop_reportedG) {
      loop_reportedG = true;
      Ymessage_print(YMSG_ERROR, "new_segment_state", "We detected and avoided an infinite loop.  Please report.\n");
    }
  } else if (seg_is_one_row(&s)) {
    if (s.route_bits & ROUTE_ALT_PORTS) s.route_bits ^= ROUTE_ALT_IN_USE;
  } else {
    s.route_bits ^= ROUTE_FIRST_REGION;
  }
  return seg_state(&s);
}

uint32_t region_switch_move(SEGMENT *seg, int region) {
  SEGMENT s = *seg;
  const char *fault = nullptr;
  if (seg_is_ladder(&s)) {
    int a, b;
    current_regions(seg, &a, &b);
    if (region >= std::min(a, b) && region <= std::max(a, b)) set_seg_rung(&s, region);
    else fault = "Can't find region for switchable ladder\n";
  } else if (seg_is_one_row(&s)) {
    s.route_bits &= ~ROUTE_OFFSET;
    if (region == end_region(seg, 1, s.ports & 0xf)) s.route_bits &= ~ROUTE_ALT_IN_USE;
    else if ((s.route_bits & ROUTE_ALT_PORTS) && region == end_region(seg, 1, s.alt_ports & 0xf))
      s.route_bits |= ROUTE_ALT_IN_USE;
    else fault = "Could not find desired region\n";
  } else {
    int a, b;
    current_regions(seg, &a, &b);
    if (region == b) s.route_bits &= ~ROUTE_FIRST_REGION;
    else if (region == a) s.route_bits |= ROUTE_FIRST_REGION;
    else fault = "Can't find region for switchable L\n";
  }
  if (!fault) return seg_state(&s);
  Ymessage_print(YMSG_ERROR, "region_switch_move", fault);
  return seg_state(seg);
}
