// Switchable-segment optimisation: nets picked at random have one of their
// switchable segments over a dense position switched to its alternative
// when the track counts (later the capacities) gain; the incremental counts
// are checked against a full recount at the end.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver.h"
#include "groute.h"
#include "ymessage.h"
#include "yrandom.h"
#include "yscale.h"
#include "ytechno.h"

namespace {

// When nonzero, the rebuild mode in switchable_segment_opt loses its 0x08 bit.
int last_gaspG;

bool quick_mode() { return rmodeG & 0x100; }
// Quick mode keeps a tenth, rounded: 250 attempts become 25, and fewer than 5 become 0.
int quick(int attempts) { return quick_mode() ? int(0.1 * attempts + 0.5) : attempts; }

std::vector<SEGMENT *> switchables(int net) {
  std::vector<SEGMENT *> out;
  // The test also refreshes SEG_SWITCHABLE on every segment it passes.
  for (SEGMENT *s = netsegHeadG[net]; s; s = s->next)
    if (is_switchable(s)) out.push_back(s);
  return out;
}

std::vector<int> collect_switchable_nets() {
  std::vector<int> active;
  long yes = 0, no = 0;
  for (int net = 1; net <= numnetsG; net++) {
    if (netarrayG[net]->flags & 0x4090) continue;
    int s = 0, o = 0;
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) (is_switchable(seg) ? s : o)++;
    // Leaves before the totals are added, so the printed percentage covers the active nets alone.
    if (!s) continue;
    yes += s, no += o;
    active.push_back(net);
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "Num switchables:%ld Num nonswitchable:%ld Percentage:%4.2f active_nets:%d\n", yes,
                  no, yes + no ? yes * 100.0 / double(yes + no) : 0.0, int(active.size()));
  return active;
}

// A piece of the segment over a position of its density list's run from
// the head down to the threshold (every position when the strategy is 0);
// answers the piece.
bool crosses_peak(SEGMENT *seg, int *region, int *lo, int *hi, bool capacity_only = false) {
  int l, h, layer;
  // The loop ends when the walk answers 0. Returning from the middle is fine because the next call
  // starts a new walk, but nothing inside may start another region walk.
  for (int r = find_segment_region(seg, &l, &h, &layer, 1); r; r = find_segment_region(seg, &l, &h, &layer, 0)) {
    if (r < 0) {
      Ymessage_print(YMSG_ERROR, "switchable_segment_opt", "Number of region is 0\n");
      continue;
    }
    // A piece without length covers no span and cannot add to a peak.
    if (l == h) continue;
    // A negative capacity means no limit, just as switch_decision reads it, so there is nothing to
    // relieve on that layer.
    if (capacity_only && regionsG[r]->capacity[layer] < 0) continue;
    int from, to;
    density_range(r, layer, l, h, &from, &to);
    if (from >= to) continue;
    // The walk from the head down to the threshold meets the span exactly
    // when some entry of the span is at least as dense as the threshold.
    const int threshold = strategyG || capacity_only ? max_list_density(r, layer) : -1;
    // The outputs are written only on success. A threshold of -1 lets every nonempty span with a
    // density of zero or more through.
    if (max_local_density(r, layer, from, to) >= threshold) {
      *region = r, *lo = l, *hi = h;
      return true;
    }
  }
  return false;
}

// One net picked at random from the active list; a net without switchable
// segments left is dropped (0).
int pick_net(std::vector<int> &active, std::vector<SEGMENT *> *segs) {
  // The list must not be empty, because entry 0 is read without a check; the callers test for that
  // first.
  const int k = active.size() >= 2 ? Yacm_random() % int(active.size()) : 0;
  const int net = active[k];
  *segs = switchables(net);
  if (!segs->empty()) return net;
  // The last net takes the free place, which avoids shifting the list but changes its order.
  active[k] = active.back();
  active.pop_back();
  return 0;
}

double chip_area() {
  const double h = total_row_heightG + double(ytracksG) * track_pitchG;
  const double scale = Yscale_get();
  // Divided twice because an area scales with the square of the length unit.
  return longest_row_lengthG * h / scale / scale;
}

void tracks_line(int i) {
  Ymessage_print2(YMSG_PLAIN, nullptr, " tracks = %3d at attempts = %5d area = %4.2e\n", ytracksG, i, chip_area());
}

double percent(long a, long b) { return b ? a * 100.0 / double(b) : 0.0; }

// Nets asking that their one-row segments share a region get them flipped
// onto the region of their key.
void same_region_processing(const std::vector<int> &active) {
  std::vector<int> kept;
  for (int net : active) {
    if (!(netarrayG[net]->flags & NET_SAME_REGION)) continue;
    int rows = 0;
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) rows += seg_is_one_row(s);
    // One segment alone has nothing to share a region with.
    if (rows <= 1) continue;
    std::fprintf(stderr, "We are optimizing net:%d\n", net);
    kept.push_back(net);
  }
  if (kept.empty()) return;
  Ymessage_print2(YMSG_PLAIN, nullptr, "There are %d nets which will undergo same_region processing\n", int(kept.size()));
  int attempts = 2 * int(kept.size());
  // Two kept nets give 4 attempts, which quick mode would round to 0, so at least one is enforced.
  if (quick_mode()) attempts = std::max(1, quick(attempts));
  Ymessage_print(YMSG_PLAIN, nullptr, " same region constraint minimimization:\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, " total attempts = %d\n", attempts);
  struct Keyed {
    int key;
    SEGMENT *seg;
  };
  std::vector<Keyed> segs;
  for (int i = 0; i < attempts; i++) {
    if (i % 100 == 0) tracks_line(i);
    const int net = kept[kept.size() >= 2 ? Yacm_random() % int(kept.size()) : 0];
    // The block and clear calls bracket the flips of one net and must stay paired, with no exit
    // from the loop between them.
    process_net_crossings(net, CROSS_BLOCK);
    segs.clear();
    for (SEGMENT *s = netsegHeadG[net]; s; s = s->next) {
      if (!seg_is_one_row(s)) continue;
      int x, y;
      // Reads both port sets directly instead of the one in use, so the key does not change when a
      // segment is flipped. Regions 5 and 4 give key 4 in either state.
      const int a = find_port_pos(s->node1, s->ports & 0xf, &x, &y);
      const int b = s->route_bits & ROUTE_ALT_PORTS ? find_port_pos(s->node1, s->alt_ports & 0xf, &x, &y) : a;
      segs.push_back({std::min(a, b), s});
    }
    std::stable_sort(segs.begin(), segs.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    for (size_t j = 0; j < segs.size();) {
      size_t k = j;
      while (k < segs.size() && segs[k].key == segs[j].key) k++;
      // Sorting has put equal keys side by side, and a group of one is left where it is.
      if (k - j >= 2)
        for (size_t m = j; m < k; m++) {
          int lo, hi, layer;
          const int r = find_segment_region(segs[m].seg, &lo, &hi, &layer, 1);
          // Flips without judging the cost, and only a segment that is not yet in the key region,
          // so a later pass over the same net does not flip it back.
          if (r > 0 && r != segs[m].key) force_segment_flip(segs[m].seg, r, lo, hi);
        }
      j = k;
    }
    process_net_crossings(net, CROSS_CLEAR);
  }
  routing_cost(1);
}

// Runs the same random switching under the capacity rule. A net is drawn, then its segments, with
// repeats, and cap_cost decides on those that lie over a peak of a layer with a capacity limit.
void capacity_minimization() {
  std::vector<int> active = collect_switchable_nets();
  const int attempts = quick(25 * int(active.size()));
  Ymessage_print(YMSG_PLAIN, nullptr, " capacity constraint minimimization:\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, " total attempts = %d\n", attempts);
  std::vector<SEGMENT *> segs;
  for (int i = 0; i < attempts; i++) {
    if (i % 1000 == 0) tracks_line(i);
    if (active.empty()) break;
    const int net = pick_net(active, &segs);
    // A dropped net still uses up an attempt.
    if (!net) continue;
    process_net_crossings(net, CROSS_BLOCK);
    // Four draws per segment, so three segments give 12; a single one is tried once.
    const int inner = segs.size() == 1 ? 1 : 4 * int(segs.size());
    for (int j = 0; j < inner; j++) {
      SEGMENT *s = segs[Yacm_random() % int(segs.size())];
      int r, lo, hi;
      if (!(s->flags & SEG_COMPLEX) && crosses_peak(s, &r, &lo, &hi, true)) cap_cost(s, r, lo, hi, 0);
    }
    process_net_crossings(net, CROSS_CLEAR);
  }
  routing_cost(1);
}

}  // namespace

void set_last_gasp(int value) { last_gaspG = value; }

// Answers whether the segment has another state that moves it to a different region, and records
// it in SEG_SWITCHABLE. Complex and solid segments do not qualify, nor does a segment with a
// Steiner end unless area_optimizeG is set.
int is_switchable(SEGMENT *seg) {
  seg->flags &= ~SEG_SWITCHABLE;
  if (seg->flags & (SEG_COMPLEX | SEG_SOLID)) return 0;
  if (!area_optimizeG && (is_steiner(seg->node1) || is_steiner(seg->node2))) return 0;
  bool yes = false;
  if (seg_is_one_row(seg)) {
    // A one-row segment switches by changing to its alternative ports, so without them it has no
    // other state.
    yes = seg->route_bits & ROUTE_ALT_PORTS;
  } else if (area_optimizeG) {
    int lo, hi, layer;
    const int r0 = find_segment_region(seg, &lo, &hi, &layer, 1);
    if (r0 && lo != hi) {
      const uint32_t old = seg_state(seg);
      // Tries the other state on the segment itself, compares the regions and puts the old state
      // back. For a ladder the new rung is picked at random, so the test uses up random numbers.
      set_seg_state(seg, new_segment_state(seg, 0));
      int l1, h1, y1;
      yes = find_segment_region(seg, &l1, &h1, &y1, 1) != r0;
      set_seg_state(seg, old);
    }
  }
  if (yes) seg->flags |= SEG_SWITCHABLE;
  return yes;
}

// Draws nets at random and tries to move their segments off the density peaks through urcost. A
// segment that is over no peak may instead lead to a rebuild of its net's tree. Afterwards the
// running track count is compared with a fresh one, and the capacity pass follows if a channel has
// a limit.
void switchable_segment_opt() {
  std::vector<int> active = collect_switchable_nets();
  int A = 25 * int(active.size());
  if (active.empty()) return;
  // The feed shortage of the longest row: no feeds are counted by this
  // version, so there is none.
  const int S = 0;
  // R is the attempt up to which rebuilding is held back. With S at 0 it is the full count when
  // area_optimizeG is set, which no i exceeds, and otherwise 0, which holds back just the first
  // attempt.
  const int R = S ? (area_optimizeG ? 0 : A) : (area_optimizeG ? A : 0);
  A = quick(A);
  Ymessage_print(YMSG_PLAIN, nullptr, " area minimimization:\n");
  Ymessage_print2(YMSG_PLAIN, nullptr, " total attempts = %d\n", A);
  if (!area_optimizeG)
    Ymessage_print2(YMSG_PLAIN, nullptr, " core width = %s\n", user_units(longest_row_lengthG).c_str());
  long flips = 0, attempts = 0, steiner_flips = 0, rebuilds = 0;
  std::vector<SEGMENT *> segs;
  for (int i = 0; i < A; i++) {
    if (i % 1000 == 0) {
      if (area_optimizeG) {
        const double h = total_row_heightG + double(ytracksG) * track_pitchG;
        Ymessage_print2(YMSG_PLAIN, nullptr, " area = %4.2e (%s x %s [%d feeds x %d tracks]) at attempts = %5d\n",
                        chip_area(), user_units(longest_row_lengthG).c_str(), user_units(h).c_str(), S, ytracksG, i);
      } else {
        tracks_line(i);
      }
    }
    if (active.empty()) break;
    const int net = pick_net(active, &segs);
    if (!net) continue;
    int r, lo, hi;
    // Skips a net with no segment over a peak before its crossings are blocked, so no clear call
    // is owed.
    if (std::none_of(segs.begin(), segs.end(), [&](SEGMENT *s) { return crosses_peak(s, &r, &lo, &hi); })) continue;
    const int inner = segs.size() == 1 ? 1 : 4 * int(segs.size());
    process_net_crossings(net, CROSS_BLOCK);
    int net_rebuilds = 0;
    // The number of draws is fixed from the first list, but a rebuild may replace segs with a
    // shorter or empty one, so emptiness is tested on each turn.
    for (int j = 0; j < inner && !segs.empty(); j++) {
      SEGMENT *s = segs[Yacm_random() % int(segs.size())];
      if (crosses_peak(s, &r, &lo, &hi)) {
        if (s->flags & SEG_COMPLEX || !r) continue;
        attempts++;
        flips += urcost(s, r, lo, hi, 0);
        continue;
      }
      // Rebuilding is limited to nets of more than three pins without a positive priority, and to
      // one try per visit.
      if (i <= R || pnet(net)->numpins <= 3 || netPriority(net) > 0 || net_rebuilds) continue;
      std::vector<int> *dense = find_density_regions(net);
      if (!dense) continue;
      net_rebuilds++;
      // With S at 0 this gives 0x0b, or 3 once last_gaspG is set.
      const int mode = (S ? 2 : 3) | (last_gaspG ? 0 : 0x08);
      // A successful rebuild counts as a steiner flip and also in the total, although attempts is
      // not raised for it.
      if (rebuild_steiner(net, dense, mode, s)) steiner_flips++, flips++;
      rebuilds++;
      // The old list points at segments of the tree before the rebuild, so it must be collected
      // again before the next draw.
      segs = switchables(net);
    }
    process_net_crossings(net, CROSS_CLEAR);
  }
  same_region_processing(active);
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nsteiner flips : %7ld / %7ld (%3.2f%%)\n", steiner_flips, rebuilds,
                  percent(steiner_flips, rebuilds));
  Ymessage_print2(YMSG_PLAIN, nullptr, "total  flips  : %7ld / %7ld (%3.2f%%)\n", flips, attempts, percent(flips, attempts));
  Ymessage_print2(YMSG_PLAIN, nullptr, "THIS IS THE NUMBER OF TRACKS: %d\n\n\n", ytracksG);
  // Saved first because routing_cost sets tracksG anew; the comparison shows whether the updates
  // made switch by switch kept the count right.
  const int before = tracksG;
  routing_cost(1);
  if (before == tracksG)
    Ymessage_print(YMSG_PLAIN, "globroute", "Number of tracks verified.\n");
  else
    Ymessage_print2(area_optimizeG ? YMSG_WARNING : YMSG_ERROR, "globroute",
                    "Problem counting tracks tracks(%d) vs tracksG(%d)\n", before, tracksG);
  if (!strategyG)
    for (int i = 1; i <= num_regsG; i++)
      for (double &k : regionsG[i]->capacity)
        if (k < 0) k = -2.0;
  bool capacities = false;
  for (int i = 1; i <= num_regsG && !capacities; i++) {
    const RREGION *rr = regionsG[i];
    if (rr->type != REGION_HCHANNEL && rr->type != REGION_VCHANNEL) continue;
    // Layers count from 1, and a single limit of zero or more in a channel is enough to start the
    // capacity pass.
    for (size_t l = 1; l < rr->capacity.size(); l++) capacities |= rr->capacity[l] >= 0;
  }
  if (capacities) capacity_minimization();
}
