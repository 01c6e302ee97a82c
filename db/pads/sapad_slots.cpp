// Optimal slots for variable pad spacing on the pad grid: a dynamic
// programme through the expression solver, or a linear assignment of pads
// to slots solved in chunks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rules.h"
#include "sapad.h"
#include "solver.h"
#include "structure.h"
#include "yassign.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Slots are pad centres on the pad grid.  Neighbouring slots lie the widest
// pad plus the spacing apart (raised to the grid), so that pads in any two
// slots never overlap.
std::vector<double> side_slots(const std::vector<YPAD *> &pads, int side) {
  double lo, hi, widest = 0;
  SApad_side_extent(side, &lo, &hi);
  for (const YPAD *p : pads) widest = std::max(widest, p->width);
  const double step = SApad_grid_step(side);
  std::vector<double> slots;
  if (step <= 0) return slots;
  // The small tolerance stops rounding noise from adding a grid step, and the minimum of one step
  // keeps the loop below advancing. With a step of 10, a widest pad of 45 and a spacing of 8, 5.3
  // steps become 6 and the pitch is 60.
  const double pitch = std::max(1.0, std::ceil((widest + SAmin_pad_spacingG) / step - 0.00001)) * step;
  for (double at = SApad_snap(pads.front(), side, lo + widest / 2, SAPAD_SNAP_UP); at + widest / 2 <= hi + 0.00001;
       at += pitch)
    slots.push_back(at);
  return slots;
}

void set_pos(YPAD *p, double pos) {
  p->pos = pos;
  p->ipos = static_cast<int>(pos);
}

// Gives each pad a solver block with one option per slot it may take. `wlen` carries the summed
// cost from block to block, and each position must exceed the previous pad's, so the pads stay in
// the order they came in.
int pad_dynamic_program(const std::vector<YPAD *> &pads, int side, const std::vector<double> &slots, int mode) {
  ESOLVE *es = es_init();
  const int prune = SApad_pruneG ? SApad_pruneG : 1000;
  std::string prev;
  for (size_t i = 0; i < pads.size(); ++i) {
    const std::string name = SApad_name(pads[i]);
    es_new_block(es, name.c_str());
    es_new_var(es, 0, "pos");
    es_new_var(es, 0, "len");
    es_new_var(es, 0, "wlen");
    for (size_t k = 0; k < slots.size(); ++k) {
      // Options are numbered by slot, so a forbidden slot leaves a gap in the numbers instead of
      // shifting the later ones.
      const double cost = SApad_cost_at(pads[i], side, slots[k], mode);
      if (cost < 0) continue;
      es_new_opt(es, ("g" + std::to_string(k + 1)).c_str(), nullptr);
      es_new_def(es, "pos", es_mk_expr_f(es, static_cast<float>(slots[k])));
      es_new_def(es, "len", es_mk_expr_f(es, static_cast<float>(std::trunc(cost))));
      ES_EXPR *wlen = es_mk_expr_vn(es, "this", "len");
      if (i > 0) wlen = es_mk_expr_op(es, ES_ADD, es_mk_expr_vn(es, prev.c_str(), "wlen"), wlen);
      es_new_def(es, "wlen", wlen);
      if (i > 0)
        es_new_statement(
            es, es_mk_expr_op(es, ES_GT, es_mk_expr_vn(es, "this", "pos"), es_mk_expr_vn(es, prev.c_str(), "pos")), 1);
    }
    // The last block needs only its single best solution; the earlier ones keep up to `prune`,
    // which defaults to 1000.
    es_new_keep(es, i + 1 == pads.size() ? 1 : prune, es_mk_expr_vn(es, "this", "wlen"), 0);
    prev = name;
  }
  ES_SOLUTION *best = es_solve(es);
  if (best) {
    for (ES_BLOCK *b = es->blocks; b; b = b->next) {
      // Results are matched to pads by block name, so the names have to identify the pads. If the
      // solver finds nothing, no position changes and 1 is returned.
      YPAD *pad = _Ystructure_io(b->name);
      if (!pad) {
        Ymessage_print2(YMSG_ERROR, "pad_dynamic_program", "Could not find pad name:%s\n", b->name);
        continue;
      }
      set_pos(pad, es_query(best, b->name, "pos"));
    }
  }
  es_free(es);
  return best ? 0 : 1;
}

// The index of the slot nearest to a position.
size_t nearest_slot(const std::vector<double> &slots, double pos) {
  // The slots must be ascending and not empty. Among 0, 60 and 120, a position of 100 gives index
  // 2, while 30 lies midway and goes to the lower index 0.
  const auto at = std::lower_bound(slots.begin(), slots.end(), pos);
  if (at == slots.begin()) return 0;
  if (at == slots.end()) return slots.size() - 1;
  return (pos - *(at - 1) <= *at - pos) ? at - 1 - slots.begin() : at - slots.begin();
}

int pad_linear_assignment(const std::vector<YPAD *> &pads, int side, const std::vector<double> &slots, int mode) {
  const int s = static_cast<int>(slots.size()), n = static_cast<int>(pads.size());
  int k = s / 400;
  // Aims at about 400 slots per chunk, with an extra chunk when more than 99 are left over: 850
  // slots give 2 chunks, 900 give 3. Too few pads per chunk fall back to one, as with 8 pads and 3
  // chunks, where 8 / 3 = 2 is below 3.
  if (s % 400 > 99 || k == 0) ++k;
  Ymessage_print2(YMSG_PLAIN, nullptr, " pad placement linear assignment divide-and-conquer subdivisions:%d\n", k);
  if (n / k < k) k = 1;
  const double pitch = techG && techG->num_routing >= 1 && techG->pitch ? techG->pitch[1] : 0;
  if (s < n) {
    Ymessage_print2(YMSG_ERROR, "pad_linear_assignment", "pad assignment fails in file: %s line %d\n", "sapad_slots.cpp",
                    __LINE__);
    return 1;
  }
  std::vector<bool> used(s, false);
  int done = 0;
  for (int chunk = 0; chunk < k; ++chunk) {
    // The last chunk also takes the pads left over by the division.
    const int first = done, count = chunk + 1 == k ? n - done : n / k;
    const int remaining = n - first - count;
    // The free slots from the one nearest the chunk's first pad to the one
    // nearest its last, widened to hold the chunk and kept clear of the
    // slots the later pads need.
    std::vector<int> window;
    int lo = static_cast<int>(nearest_slot(slots, pads[first]->pos));
    int hi = static_cast<int>(nearest_slot(slots, pads[first + count - 1]->pos));
    auto free_in = [&](int a, int b) {
      int c = 0;
      for (int i = std::max(a, 0); i <= std::min(b, s - 1); ++i) c += !used[i];
      return c;
    };
    // The window grows upwards first and downwards only if it is still short of free slots, until
    // it can hold the chunk or spans all slots.
    while (free_in(lo, hi) < count && (hi < s - 1 || lo > 0)) {
      if (hi < s - 1) ++hi;
      if (free_in(lo, hi) < count && lo > 0) --lo;
    }
    while (free_in(hi + 1, s - 1) < remaining && lo > 0) --lo, --hi;
    while (free_in(hi + 1, s - 1) < remaining && hi > lo) --hi;
    for (int i = lo; i <= hi; ++i)
      if (!used[i]) window.push_back(i);
    if (static_cast<int>(window.size()) < count) {
      Ymessage_print2(YMSG_ERROR, "pad_linear_assignment", "pad assignment fails in file: %s line %d\n", "sapad_slots.cpp",
                      __LINE__);
      return 1;
    }
    const int cols = static_cast<int>(window.size());
    double **cost = Yassign_init(count, cols);
    for (int r = 0; r < count; ++r)
      for (int c = 0; c < cols; ++c) {
        double v = SApad_cost_at(pads[first + r], side, slots[window[c]], mode);
        if (v < 0) v = 1e12;  // a slot the pad may not take
        // For a large routing pitch the costs are counted in whole pitches, rounded up.
        if (pitch > 1000) v = std::ceil(v / pitch);
        cost[r + 1][c + 1] = v;
      }
    int *assigned = Yassign(cost, count, cols);
    Yassign_free(cost, count, cols);
    if (!assigned) return 1;
    for (int r = 0; r < count; ++r) {
      // The solver's rows and columns are 1-based, and its column refers to the window, which in
      // turn holds the slot's index. Marking the slot as used keeps later chunks off it.
      const int slot = window[assigned[r + 1] - 1];
      used[slot] = true;
      set_pos(pads[first + r], slots[slot]);
    }
    Yvector_free(assigned, 1, sizeof(int));
    done += count;
    printf(".");
    fflush(stdout);
  }
  printf("\n");
  return 0;
}

}  // namespace

// Assigns slots to the movable pads among entries `first` to `last` of SAplacearrayG. It returns 1
// for a bad range or a failed assignment, and 0 when done or when every pad is fixed.
int SApad_slot_assignment(int side, int first, int last, int mode) {
  if (first < 1 || last < first) return 1;
  // Placed and exact pads keep their places: the others take slots clear
  // of them.
  std::vector<YPAD *> pads, kept;
  for (int i = first; i <= last; ++i) (SApad_fixed_place(SAplacearrayG[i]) ? kept : pads).push_back(SAplacearrayG[i]);
  if (pads.empty()) return 0;
  std::vector<double> slots = side_slots(pads, side);
  double widest = 0;
  for (const YPAD *p : pads) widest = std::max(widest, p->width);
  for (const YPAD *k : kept) {
    // The widest movable pad sets the clearance, as any of them may get the slot. With widths 40
    // and 60 and a spacing of 5 it is 55, so a kept pad at 500 removes the slots strictly between
    // 445 and 555.
    const double at = SApad_horizontal(side) ? k->x : k->y, clear = widest / 2 + k->width / 2 + SAmin_pad_spacingG;
    slots.erase(std::remove_if(slots.begin(), slots.end(), [&](double s) { return std::fabs(s - at) < clear; }),
                slots.end());
  }
  // One pad flagged SAPAD_DP is enough to send the whole range through the dynamic programme.
  bool dynamic = SApad_modeG & SAPAD_ORDER_BY_POSITION;
  for (const YPAD *p : pads) dynamic |= (p->flags & SAPAD_DP) != 0;
  return dynamic ? pad_dynamic_program(pads, side, slots, mode) : pad_linear_assignment(pads, side, slots, mode);
}
