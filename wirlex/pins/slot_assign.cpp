// The cheapest one-to-one match of a side's pins to its slots.  A side holds
// thousands of pins and several times as many slots, and a pin is cheap only
// near its own x: the pins are cut into blocks of neighbours, each block
// solved by Yassign with the slots between its cuts, and the joint solution
// is proved optimal through the blocks' dual potentials (a feasible dual of
// the whole problem whose value equals the joint cost).  Where a pin and a
// slot of another block break the proof, the blocks between them are joined
// and solved again; in the worst case one block holds the whole side.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "pins.h"
#include "yassign.h"
#include "ymalloc.h"

namespace {

constexpr int kBlockPins = 32;

// Reduced costs this far below 0 still count as 0 (the potentials carry
// rounding from many additions).
double tolerance(double a, double b) { return 1e-9 * (1.0 + std::fabs(a) + std::fabs(b)); }

double gap(double x, double lo, double hi) { return x < lo ? lo - x : (x > hi ? x - hi : 0.0); }

class BlockSolver {
 public:
  explicit BlockSolver(const SlotProblem &p) : p_(p) {
    by_x_.resize(static_cast<size_t>(p.nslots));
    std::iota(by_x_.begin(), by_x_.end(), 1);
    std::stable_sort(by_x_.begin(), by_x_.end(), [&](int a, int b) { return p.slot_x[a] < p.slot_x[b]; });
    xs_.resize(by_x_.size());
    for (size_t k = 0; k < by_x_.size(); k++) xs_[k] = p.slot_x[by_x_[k]];
    pins_.resize(static_cast<size_t>(p.npins));
    std::iota(pins_.begin(), pins_.end(), 1);
    std::stable_sort(pins_.begin(), pins_.end(), [&](int a, int b) { return key(a) < key(b); });
    penalty_min_ = p.nslots ? *std::min_element(p.penalty.begin() + 1, p.penalty.end()) : 0.0;
    u_.assign(static_cast<size_t>(p.npins) + 1, 0.0);
    v_.assign(static_cast<size_t>(p.nslots) + 1, 0.0);
    slot_of_.assign(static_cast<size_t>(p.npins) + 1, 0);
    block_of_slot_.assign(static_cast<size_t>(p.nslots) + 1, 0);
    block_of_pin_.assign(static_cast<size_t>(p.npins) + 1, 0);
  }

  bool solve(double *total) {
    initial_blocks();
    std::vector<char> dirty(blocks_.size(), 1);
    for (;;) {
      for (size_t b = 0; b < blocks_.size(); b++)
        if (dirty[b] && !solve_block(b)) return false;
      std::vector<std::pair<size_t, size_t>> joins = violations();
      if (joins.empty()) break;
      dirty = join(joins);
    }
    *total = 0;
    for (int i = 1; i <= p_.npins; i++) *total += p_.cost(i, slot_of_[static_cast<size_t>(i)]);
    return true;
  }
  int slot_of(int pin) const { return slot_of_[static_cast<size_t>(pin)]; }

 private:
  struct Block {
    size_t pin_first, pin_end;    // in pins_
    size_t slot_first, slot_end;  // in by_x_
  };

  double key(int pin) const { return (p_.pin_lo[pin] + p_.pin_hi[pin]) / 2; }

  // Cuts halfway between the keys of every kBlockPins-th pin and the next,
  // then joins each block short of slots with its right neighbour (the
  // last with its left one).
  void initial_blocks() {
    std::vector<double> cuts;
    for (size_t k = kBlockPins; k < pins_.size(); k += kBlockPins) {
      double a = key(pins_[k - 1]), b = key(pins_[k]);
      if (b > a) cuts.push_back((a + b) / 2);
    }
    blocks_.clear();
    size_t pf = 0, sf = 0;
    for (size_t c = 0; c <= cuts.size(); c++) {
      size_t pe = pins_.size(), se = xs_.size();
      if (c < cuts.size()) {
        double x = cuts[c];
        pe = static_cast<size_t>(std::lower_bound(pins_.begin(), pins_.end(), x,
                                                  [&](int pin, double cut) { return key(pin) < cut; }) -
                                 pins_.begin());
        se = static_cast<size_t>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
      }
      blocks_.push_back({pf, pe, sf, se});
      pf = pe, sf = se;
    }
    std::vector<Block> enough;
    for (const Block &b : blocks_) {
      if (!enough.empty() && short_of_slots(enough.back()))
        enough.back() = {enough.back().pin_first, b.pin_end, enough.back().slot_first, b.slot_end};
      else
        enough.push_back(b);
    }
    while (enough.size() > 1 && short_of_slots(enough.back())) {
      Block last = enough.back();
      enough.pop_back();
      enough.back().pin_end = last.pin_end, enough.back().slot_end = last.slot_end;
    }
    blocks_ = enough;
    number_blocks();
  }

  static bool short_of_slots(const Block &b) { return b.slot_end - b.slot_first < b.pin_end - b.pin_first; }

  void number_blocks() {
    for (size_t b = 0; b < blocks_.size(); b++) {
      for (size_t k = blocks_[b].pin_first; k < blocks_[b].pin_end; k++) block_of_pin_[static_cast<size_t>(pins_[k])] = b;
      for (size_t k = blocks_[b].slot_first; k < blocks_[b].slot_end; k++)
        block_of_slot_[static_cast<size_t>(by_x_[k])] = b;
    }
  }

  bool solve_block(size_t b) {
    const Block &blk = blocks_[b];
    int rows = static_cast<int>(blk.pin_end - blk.pin_first), cols = static_cast<int>(blk.slot_end - blk.slot_first);
    for (size_t k = blk.slot_first; k < blk.slot_end; k++) v_[static_cast<size_t>(by_x_[k])] = 0;
    if (rows == 0) return true;
    double **m = Yassign_init(rows, cols);
    for (int r = 1; r <= rows; r++) {
      int pin = pins_[blk.pin_first + static_cast<size_t>(r) - 1];
      for (int c = 1; c <= cols; c++) m[r][c] = p_.cost(pin, by_x_[blk.slot_first + static_cast<size_t>(c) - 1]);
    }
    std::vector<double> u(static_cast<size_t>(rows) + 1), v(static_cast<size_t>(cols) + 1);
    int *col = Yassign(m, rows, cols, nullptr, u.data(), v.data());
    Yassign_free(m, rows, cols);
    if (!col) return false;
    for (int r = 1; r <= rows; r++) {
      auto pin = static_cast<size_t>(pins_[blk.pin_first + static_cast<size_t>(r) - 1]);
      u_[pin] = u[static_cast<size_t>(r)];
      slot_of_[pin] = by_x_[blk.slot_first + static_cast<size_t>(col[r]) - 1];
    }
    for (int c = 1; c <= cols; c++) v_[static_cast<size_t>(by_x_[blk.slot_first + static_cast<size_t>(c) - 1])] = v[static_cast<size_t>(c)];
    Yvector_free(col, 1, sizeof(int));
    return true;
  }

  // Pairs of blocks (pin's, slot's) where a slot of another block is
  // cheaper for a pin than its potential allows.  A slot can be that cheap
  // only when its distance (plus its penalty outside the pin's candidate
  // ranges) is below the pin's potential, as the slot potentials are never
  // positive: only those slots are priced.
  std::vector<std::pair<size_t, size_t>> violations() {
    std::vector<std::pair<size_t, size_t>> out;
    for (int i = 1; i <= p_.npins; i++) {
      auto si = static_cast<size_t>(i);
      size_t own = block_of_pin_[si];
      double u = u_[si], lo = p_.pin_lo[i], hi = p_.pin_hi[i];
      auto check = [&](int j) {
        auto sj = static_cast<size_t>(j);
        if (block_of_slot_[sj] == own) return;
        if (p_.cost(i, j) - u - v_[sj] < -tolerance(u, v_[sj])) out.emplace_back(own, block_of_slot_[sj]);
      };
      double reach = u - penalty_min_ + tolerance(u, 0);
      if (reach >= 0) {
        auto first = std::lower_bound(xs_.begin(), xs_.end(), lo - reach) - xs_.begin();
        auto end = std::upper_bound(xs_.begin(), xs_.end(), hi + reach) - xs_.begin();
        for (auto k = first; k < end; k++) check(by_x_[static_cast<size_t>(k)]);
      }
      double near = u + tolerance(u, 0);
      for (auto [a, b] : p_.cand[si]) {
        const double *x = p_.slot_x.data();
        const double *first = std::lower_bound(x + a, x + b + 1, lo - near);
        const double *end = std::upper_bound(first, x + b + 1, hi + near);
        for (const double *at = first; at < end; at++)
          if (gap(*at, lo, hi) > reach) check(static_cast<int>(at - x));
      }
    }
    return out;
  }

  // Joins, for each pair, the blocks from one to the other; answers which
  // of the new blocks are to be solved.
  std::vector<char> join(const std::vector<std::pair<size_t, size_t>> &pairs) {
    std::vector<size_t> reach(blocks_.size());
    std::iota(reach.begin(), reach.end(), 0);
    for (auto [a, b] : pairs) {
      size_t l = std::min(a, b), r = std::max(a, b);
      reach[l] = std::max(reach[l], r);
    }
    std::vector<Block> joined;
    std::vector<char> dirty;
    for (size_t b = 0; b < blocks_.size();) {
      size_t end = reach[b];
      for (size_t k = b; k <= end; k++) end = std::max(end, reach[k]);
      joined.push_back({blocks_[b].pin_first, blocks_[end].pin_end, blocks_[b].slot_first, blocks_[end].slot_end});
      dirty.push_back(end > b);
      b = end + 1;
    }
    blocks_ = joined;
    number_blocks();
    return dirty;
  }

  const SlotProblem &p_;
  std::vector<int> by_x_;   // slots in ascending x
  std::vector<double> xs_;  // their x
  std::vector<int> pins_;   // pins in ascending key
  double penalty_min_;
  std::vector<Block> blocks_;
  std::vector<double> u_, v_;
  std::vector<int> slot_of_;
  std::vector<size_t> block_of_slot_, block_of_pin_;
};

}  // namespace

int *assign_pin_slots(const SlotProblem &problem, double *total) {
  if (problem.npins < 1 || problem.nslots < problem.npins) return Yassign(nullptr, problem.npins, problem.nslots);
  BlockSolver solver(problem);
  double sum = 0;
  if (!solver.solve(&sum)) return nullptr;
  int *slots = YVECTOR_MALLOC(1, problem.npins, int);
  for (int i = 1; i <= problem.npins; i++) slots[i] = solver.slot_of(i);
  if (total) *total = sum;
  return slots;
}
