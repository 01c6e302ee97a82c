// Feed estimation: per row the feeds it offers (supply) and the crossings
// that need one (need), both also per position bin, and the feed penalty,
// the sum over all bins of (supply - need) squared, which the switch moves
// keep current as they move segments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "regions.h"
#include "satime.h"
#include "structure.h"
#include "yhash.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"

namespace {

// One position bin of a row; it adds (have - need) squared to the penalty, so surplus feeds cost
// as much as missing ones.
struct FEEDBIN {
  int have, need;
};

// Each row's supply and need belong with the row: they outlive the rest
// of the estimate, which the pass frees before feedthrough assignment
// reports and weighs them.
std::vector<int> row_supplyG, row_needG;  // per row
// Stays 0 for a row without a feed cell, so missing feeds add no length there.
std::vector<double> row_feed_widthG;      // per row: the width of its feed cell

struct FEEDEST {
  std::vector<std::vector<FEEDBIN>> bins;  // per row, bins 0..n
  // The rows a net crosses and the nets crossing a row, with their counts.
  std::vector<std::map<int, int>> net_rows;  // per net: row -> count
  // The transpose of net_rows with the same counts; cross_region changes both together, and a pair
  // whose count falls to 0 is erased from both.
  std::vector<std::map<int, int>> row_nets;  // per row: net -> count
  // A bin is 1 << shift units wide, and one geometry, taken from the longest row, serves all rows.
  int shift = 1, nbins = 0;
  // The running value: moving crossings does not change it, update_feed_cost must be given the
  // change.
  int penalty = 0;
  // Set by feedest_init once bins, spans and maps have their sizes; the crossing and penalty
  // routines do nothing before that.
  bool built = false;
  // The row regions ordered across their rows ([0] horizontal rows by y,
  // [1] vertical rows by x): a piece meets only the few its span covers.
  struct ROWSPAN {
    double clo, chi;
    int region, row;
  };
  std::vector<ROWSPAN> spans[2];
  double tallest[2] = {0, 0};  // the largest extent across a row of each kind
};
FEEDEST estG;

bool vertical(int row) { return row_vertical(barrayG[row]); }

// 0 means the region is not a row; real rows count from 1.
int row_of_region(int region) {
  const RREGION *r = regionsG[region];
  return r->type == REGION_ROW ? static_cast<int>(r->row) : 0;
}

int square(int v) { return v * v; }

// The supply of a feed position.
void add_supply(int row, int pos) {
  // The row total and its bin must rise together, as the length estimate reads the first and the
  // penalty the second.
  row_supplyG[row]++;
  estG.bins[row][feed_bin(row, pos)].have++;
}

void otc_supply(int pos, int, int row, void *) { add_supply(row, pos); }

// Where a piece of a segment crosses the row regions under it.
template <class F>
void each_crossing(SEGMENT *seg, F fn) {
  int x1, y1, x2, y2, layer;
  for (int r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 1); r; r = segment_pos(seg, &x1, &y1, &x2, &y2, &layer, 0)) {
    const int lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
    for (int v = 0; v < 2; v++) {
      // A piece crosses a horizontal row only if it extends in y, a vertical row only if it
      // extends in x; a slanted piece is tested against both kinds.
      if (v ? lx == hx : ly == hy) continue;
      const int pos = v ? (y1 + y2) / 2 : (x1 + x2) / 2;
      const int across_lo = v ? lx : ly, across_hi = v ? hx : hy;
      const auto &spans = estG.spans[v];
      // No region is taller than tallest, so one that starts below across_lo - tallest ends before
      // the piece begins. With across_lo 100 and tallest 40, a region starting at 59 ends by 99
      // and is skipped.
      auto it = std::lower_bound(spans.begin(), spans.end(), across_lo - estG.tallest[v],
                                 [](const FEEDEST::ROWSPAN &s, double a) { return s.clo < a; });
      for (; it != spans.end() && it->clo < across_hi; ++it) {
        const RREGION *g = regionsG[it->region];
        const double lo = v ? g->y1 : g->x1, hi = v ? g->y2 : g->x2;
        // Across the row the test is strict: a piece from 0 to 50 that only touches a row starting
        // at 50 does not cross it. Along the row both ends count.
        if (pos >= lo && pos <= hi && across_hi > it->clo && across_lo < it->chi) fn(it->row, pos);
      }
    }
  }
}

bool one_region_only(const SEGMENT *seg) { return (seg->flags & (SEG_ONE_ROW | SEG_LADDER)) == SEG_ONE_ROW; }

}  // namespace

// Counts from the row's left or bottom edge: with the edge at 100 and shift 4, position 175 gives
// 75 >> 4 = bin 4. Positions off either end fall into the first or last bin, so the index stays
// valid.
int feed_bin(int row, int pos) {
  const int b = (pos - static_cast<int>(vertical(row) ? barrayG[row]->bottom : barrayG[row]->left)) >> estG.shift;
  return std::clamp(b, 0, estG.nbins);
}

// The bin width is the largest power of two not above a thirtieth of the length. For 1000, c is
// 33, the shift 5 (width 32) and bins (1000 + 32) / 32 = 32. Lengths under 30 take width 2: 20
// gives shift 1 and 10 bins.
void feed_bin_geometry(double longest, int *shift, int *bins) {
  const int a = static_cast<int>(longest), c = a / 30;
  if (c > 0) {
    int s = 23;
    while (s > 0 && (1 << s) > c) s--;
    *shift = s, *bins = (a + (1 << s)) / (1 << s);
  } else {
    *shift = 1, *bins = static_cast<int>((a + 1) * 0.5);
  }
}

// The change in penalty when one crossing leaves the old bin, enters the new one, or both, without
// recomputing squares. Leaving a bin with supply 3 and need 5 gives 2 * (3 - 5) + 1 = -3, that is
// 4 down to 1. With both flags set the bins must differ, since the two changes are simply added.
int feed_penalty_change(int have_o, int need_o, int have_w, int need_w, bool old_bin, bool new_bin) {
  if (old_bin && new_bin) return 2 * (have_o - need_o + need_w - have_w) + 2;
  if (old_bin) return 2 * (have_o - need_o) + 1;
  if (new_bin) return 2 * (need_w - have_w) + 1;
  return 0;
}

// The hash holds the priority itself in the pointer value, not the address of one, so a null
// result reads as priority 0.
int netPriority(int net) {
  if (!ICnet_priorityG || net < 1 || net > numnetsG) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(Yhash_find(ICnet_priorityG, netarrayG[net]->name)));
}

// Answers 0 for row 0, for rows out of range and before the first feedest_init; it still works
// after free_feedest_mem, which leaves the row totals alone.
int row_supply(int row) { return row >= 1 && row < static_cast<int>(row_supplyG.size()) ? row_supplyG[row] : 0; }
int row_need(int row) { return row >= 1 && row < static_cast<int>(row_needG.size()) ? row_needG[row] : 0; }
void set_row_need(int row, int need) {
  if (row >= 1 && row < static_cast<int>(row_needG.size())) row_needG[row] = need;
}
void clear_row_feed_counts() {
  std::fill(row_supplyG.begin(), row_supplyG.end(), 0);
  std::fill(row_needG.begin(), row_needG.end(), 0);
}

// The flags choose what one crossing changes: 0x01/0x02 add to or take from the bin's need,
// 0x10/0x20 the row's need, 0x04/0x08 the net and row counts. 0x100 instead asks for an extra feed
// and returns before the row need and the counts are touched.
void cross_region(int row, int pos, int net, int flags) {
  if (!estG.built || row < 1 || row > numRowsG) return;
  FEEDBIN &bin = estG.bins[row][feed_bin(row, pos)];
  if (flags & 0x01)
    bin.need++;
  else if (flags & 0x02)
    bin.need--;
  if (flags & 0x100) {
    YMODEL *feed = find_feed(row);
    if (!feed) {
      Ymessage_print2(YMSG_ERROR, "cross_region", "Could not find feed cell for row:%d\n", row);
      return;
    }
    // Each feed added raises the supply, so adding stops once the shortage is met: with need 12
    // and supply 10, the first two crossings get a feed and later ones none.
    if (row_needG[row] > row_supplyG[row]) {
      char name[512];
      snprintf(name, sizeof name, "ICFD_%s_%d.%d", feed->name, actual_feed_thru_cells_addedG + 1, 2 * row);
      add_extra_feed(name, feed, row, pos);
      row_supplyG[row]++;
    }
    return;
  }
  if (flags & 0x10)
    row_needG[row]++;
  else if (flags & 0x20)
    row_needG[row]--;
  if (flags & 0x04) {
    estG.net_rows[net][row]++;
    estG.row_nets[row][net]++;
  } else if (flags & 0x08) {
    auto it = estG.net_rows[net].find(row);
    if (it == estG.net_rows[net].end()) {
      Ymessage_print(YMSG_ERROR, "process_feed_cross", "Should not get here!\n");
      return;
    }
    if (--it->second == 0) estG.net_rows[net].erase(it), estG.row_nets[row].erase(net);
    else estG.row_nets[row][net]--;
  }
}

// Works on the segment's current state, so a caller wanting another state must set it first. It
// does nothing while area_optimizeG is 0, which is why the full passes below switch it on for
// their duration.
void process_feed_cross(SEGMENT *seg, int flags) {
  if (!area_optimizeG || !estG.built || one_region_only(seg)) return;
  const int net = seg->node1->net;
  each_crossing(seg, [&](int row, int pos) { cross_region(row, pos, net, flags); });
}

void process_net_feed_cross(int net, int flags) {
  for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next)
    if (!one_region_only(seg) || is_switchable(seg)) process_feed_cross(seg, flags);
}

// The full recount against which the running penalty is checked; it gives 0 when no estimate is
// built.
int find_feed_penalty() {
  int p = 0;
  for (int r = 1; r <= numRowsG && estG.built; r++)
    for (const FEEDBIN &b : estG.bins[r]) p += square(b.have - b.need);
  return p;
}
void set_feed_penalty(int p) { estG.penalty = p; }
// The cast loses nothing for changes from calc_feed_cost, which are whole numbers.
double update_feed_cost(double change) { return estG.penalty += static_cast<int>(change); }
int stored_feed_penalty() { return estG.penalty; }

// The change of the penalty when the segment's state goes from `old` to
// `now`: its crossings are moved over and back, the bins seen on the way.
double calc_feed_cost(SEGMENT *seg, uint32_t old, uint32_t now, int, int) {
  if (!area_optimizeG || !estG.built) return 0.0;
  set_seg_state(seg, old);
  const bool skip = one_region_only(seg);
  int p1, p2;
  segment_ports(seg, &p1, &p2);
  set_seg_state(seg, now);
  if (skip) return 0.0;
  if (!p1 || !p2) {
    Ymessage_print(YMSG_ERROR, "process_feed_cross", "port is 0\n");
    return 0.0;
  }
  std::vector<std::pair<int, int>> touched;
  // Step 0 only notes the bins the state crosses; step 1 or -1 adds its crossings to their need or
  // takes them out.
  auto each_state = [&](uint32_t state, int step) {
    set_seg_state(seg, state);
    each_crossing(seg, [&](int row, int pos) {
      const int b = feed_bin(row, pos);
      if (step) estG.bins[row][b].need += step;
      else touched.push_back({row, b});
    });
  };
  auto sum = [&] {
    int p = 0;
    for (auto [row, b] : touched) p += square(estG.bins[row][b].have - estG.bins[row][b].need);
    return p;
  };
  each_state(old, 0);
  each_state(now, 0);
  // A bin crossed twice, or by both states, must be summed once, or its change in penalty would be
  // counted more than once.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  const int before = sum();
  each_state(old, -1);
  each_state(now, 1);
  const int after = sum();
  // Undoes the trial, so that the next one starts from true counts.
  each_state(now, -1);
  each_state(old, 1);
  set_seg_state(seg, now);
  return after - before;
}

// Takes the crossings of `old` out of the bins and row needs (0x22) and puts those of `now` in
// (0x11), then restores the state the segment had on entry. The stored penalty is not changed
// here.
void feed_switch(SEGMENT *seg, uint32_t old, uint32_t now) {
  const uint32_t keep = seg_state(seg);
  set_seg_state(seg, old);
  process_feed_cross(seg, 0x22);
  set_seg_state(seg, now);
  process_feed_cross(seg, 0x11);
  set_seg_state(seg, keep);
}

// Only warns when the running penalty has drifted from the recount; the stored value is left as it
// is.
void check_feed_penalty() {
  if (!area_optimizeG || !estG.built) return;
  const int recount = find_feed_penalty();
  if (recount == estG.penalty) return;
  Ymessage_print2(YMSG_WARNING, "check_feed_penalty", "Mismatch for feed penalty %d incr. vs %d complete\n",
                  estG.penalty, recount);
  Ymessage_print2(YMSG_WARNING, "check_feed_penalty", "Final feed penalty: %d\n", recount);
}

// The length the row will gain from feeds still missing: need 12, supply 10 and a feed width of 4
// give 8. A surplus gives 0, never a negative length.
double add_feed_length(int row) {
  if (row < 1 || row >= static_cast<int>(row_needG.size()) || row >= static_cast<int>(row_feed_widthG.size())) return 0;
  const int missing = row_needG[row] - row_supplyG[row];
  return missing > 0 ? missing * row_feed_widthG[row] : 0;
}

double calc_rowlen(int row) { return barrayG[row]->length + add_feed_length(row); }

int calc_longest_row(int) {
  int best = 0;
  for (int r = 1; r <= numRowsG; r++) {
    if (barrayG[r]->flags & YBLK_IGNORE_LENGTH) continue;
    // Among rows equal within the tolerance the last one wins.
    if (!best || calc_rowlen(r) >= calc_rowlen(best) - 0.00001) best = r;
  }
  // With every row ignored, the result is 0 and the globals keep their former values.
  if (best) longest_rowG = best, longest_row_lengthG = calc_rowlen(best);
  return best;
}

// The order matters: the bin geometry needs the longest row, the supply needs the bins, and the
// crossings need the sorted spans and `built`. The penalty and the longest row come last because
// both depend on the finished counts.
void feedest_init() {
  free_feedest_mem();
  if (!numRowsG) return;
  FEEDEST &e = estG;
  row_supplyG.assign(numRowsG + 1, 0);
  row_needG.assign(numRowsG + 1, 0);
  row_feed_widthG.assign(numRowsG + 1, 0);
  double longest = 0;
  for (int r = 1; r <= numRowsG; r++) {
    if (YMODEL *feed = find_feed(r)) row_feed_widthG[r] = pmodel(feed).width;
    const YBLOCK *b = barrayG[r];
    if (!(b->flags & YBLK_IGNORE_LENGTH)) longest = std::max(longest, vertical(r) ? b->top - b->bottom : b->right - b->left);
  }
  feed_bin_geometry(longest, &e.shift, &e.nbins);
  e.bins.assign(numRowsG + 1, std::vector<FEEDBIN>(e.nbins + 1, FEEDBIN{0, 0}));
  for (int i = 1; i <= num_regsG; i++)
    if (const int row = row_of_region(i)) {
      const RREGION *g = regionsG[i];
      const bool v = vertical(row);
      e.spans[v].push_back({v ? g->x1 : g->y1, v ? g->x2 : g->y2, i, row});
      e.tallest[v] = std::max(e.tallest[v], e.spans[v].back().chi - e.spans[v].back().clo);
    }
  for (auto &spans : e.spans)
    std::stable_sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.clo < b.clo; });
  e.net_rows.assign(numnetsG + 1, {});
  e.row_nets.assign(numRowsG + 1, {});
  e.built = true;
  const OTCROWCELLS cells = rmodeG & RMODE_OVER_THE_CELL ? otc_row_cells() : OTCROWCELLS{};
  for (int i = 1; i <= num_regsG; i++) {
    const int row = row_of_region(i);
    if (!row || !row_treesG || !row_treesG[row]) continue;
    for (YINST *inst : FHunlap_row_cells(row_treesG[row])) {
      trans_init(inst);
      for (YMPIN *mp = inst->model->pins; mp; mp = mp->next) {
        // A feed pin counts as one feed, placed at its first port, however many ports it has.
        if ((mp->type & 0xf) != 8 || !mp->ports) continue;
        int px, py;
        port_global_pos(mp->ports, static_cast<int>(inst->x), static_cast<int>(inst->y), inst->orient, &px, &py);
        add_supply(row, vertical(row) ? py : px);
      }
    }
    if (rmodeG & RMODE_OVER_THE_CELL)
      for (const OTCLAYER &l : otc_feed_layersG)
        if (otc_layer_usable(l)) add_otc_feeds(i, l.layer, cells, nullptr, otc_supply);
  }
  // Crossings are counted even when area optimization is off; the caller's setting is put back
  // afterwards.
  const int keep = area_optimizeG;
  area_optimizeG = 1;
  for (int net = 1; net <= numnetsG; net++) {
    // 0x15 counts the crossing in the bin, the row need and the net and row counts together.
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) process_feed_cross(seg, 0x15);
    for (STEINERCELL *c = steinerHeadG ? steinerHeadG[net] : nullptr; c; c = c->next)
      if (is_steiner(c->node)) update_steiner_crossing(c->node, 0x55);
  }
  area_optimizeG = keep;
  e.penalty = find_feed_penalty();
  Ymessage_print2(YMSG_PLAIN, nullptr, "Initial feed penalty:%d\n", e.penalty);
  calc_longest_row(1);
}

void update_steiner_crossing(YGPIN *node, int flags) {
  PGPIN *p = pgpin(node);
  if (p->numports < 1 || !p->ports) return;
  int lo = p->ports[1].region, hi = lo;
  for (int i = 2; i <= p->numports; i++) lo = std::min(lo, p->ports[i].region), hi = std::max(hi, p->ports[i].region);
  // Ports all in one region place the crossing there; ports two regions apart place it in the
  // region between, so 4 and 6 give 5. Any other spread gives 0, and no crossing is counted.
  const int r = lo == hi ? lo : hi - lo == 2 ? lo + 1 : 0;
  if (r < 1 || r > num_regsG) return;
  const int row = row_of_region(r);
  if (!row) return;
  const PINPORT &last = p->ports[p->numports];
  cross_region(row, vertical(row) ? last.y : last.x, node->net, flags & ~0x40);
}

// A positive diff is a shortage.
void final_feed_print() {
  Ymessage_print(YMSG_PLAIN, nullptr, "Final feed estimation:\n");
  for (int r = 1; r <= numRowsG; r++)
    Ymessage_print2(YMSG_PLAIN, nullptr, "\trow:%3d need:%4d avail:%4d diff:%4d\n", r, row_need(r), row_supply(r),
                    row_need(r) - row_supply(r));
}

// Also clears `built`, which turns the crossing routines off; the per-row totals and feed widths
// are kept.
void free_feedest_mem() { estG = FEEDEST{}; }
void free_density_memory() {}

void add_extra_feeds() {
  int worst = 0, excess = 0;
  for (int r = 1; r <= numRowsG; r++)
    if (row_need(r) - row_supply(r) > excess) excess = row_need(r) - row_supply(r), worst = r;
  final_feed_print();
  Ymessage_print2(YMSG_PLAIN, "add_extra_feeds", "We need %d maximum feeds in row:%d. Longest row:%d\n", excess, worst,
                  longest_rowG);
  // No row is short of feeds, so the rows are left untouched.
  if (!excess) return;
  even_the_rows(0);
  findunlap(0, 8);
  // The crossings are walked again with 0x100, so each new feed is asked for at the position of a
  // crossing in a row still short.
  const int keep = area_optimizeG;
  area_optimizeG = 1;
  for (int net = 1; net <= numnetsG; net++)
    for (SEGMENT *seg = netsegHeadG[net]; seg; seg = seg->next) process_feed_cross(seg, 0x100);
  area_optimizeG = keep;
  findunlap(0, 8);
}
