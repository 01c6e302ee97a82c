// The rows between passes: legalised with their pin points recomputed,
// measured, evened by moving cells to a neighbouring row, and filled out
// with equaliser spacers so that they end together.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "driver.h"
#include "fhunlap.h"
#include "groute.h"
#include "regions.h"
#include "sapad.h"
#include "satime_graph.h"
#include "structure.h"
#include "yrandom.h"
#include "ymessage.h"
#include "yposition.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ytrans.h"

// Keeps row lengths and row contents in step as cells move. findunlap and findunlap2 legalise
// through FHunlap, and calc_block_lengths then measures the rows and moves their ends.
// even_the_rows shifts cells between adjacent rows to level the excess over the desired lengths.
// equalize_rows adds spacers for the missing length, and when the legaliser reports a change it
// hands over to re_equalize_rows, which fills the gaps actually left. The routines share the row
// trees, indexed by row number, so the trees are freed before split or super rows are installed
// and built again afterwards.
int longest_rowG;
// Set by calc_block_lengths together with the row number above. The feed assignment scales its
// search window and penalties by it, so the lengths must be measured before that runs.
double longest_row_lengthG;

namespace {

constexpr int UMODE_EQUALIZE_CLASS = 0x10000;
constexpr int UMODE_NO_DISTRIBUTE = 0x20000;
constexpr int RMODE_ALLOW_LONG_ROWS = static_cast<int>(0x80000000u);
constexpr int RMODE_OUTPUT_AT_DENSITY = 0x8000000;

YRBTREE *row_tree(int row) { return row_treesG ? row_treesG[row] : nullptr; }

bool vertical(int row) { return row_vertical(barrayG[row]); }
double row_start(int row) { return vertical(row) ? barrayG[row]->bottom : barrayG[row]->left; }
double row_end(int row) { return vertical(row) ? barrayG[row]->top : barrayG[row]->right; }
double desired(int row) { return barrayG[row]->first_length; }

// The width is taken in the model's own frame, so it holds for cells of vertical rows too. An edge
// whose flag is set (0x10 left, 0x20 right) uses the bound from Ystructure_model_shared instead of
// the full one, and the two edges are switched independently.
double model_width(YINST *inst) {
  double l, b, r, t;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  if (inst->edge_flags & 0x30) {
    double sl, sb, sr, st;
    Ystructure_model_shared(inst->model, &sl, &sb, &sr, &st);
    if (inst->edge_flags & 0x10) l = sl;
    if (inst->edge_flags & 0x20) r = sr;
  }
  return r - l;
}

// A cell without a positive class or without a class set may go into any row. Otherwise the row's
// class picks one bit of the set: class 37 is bit 5 of word 1. A negative class, or one beyond the
// stored words, is refused rather than read out of bounds.
bool class_allowed(const YINST *inst, int row) {
  if (inst->cls <= 0 || !inst->classes) return true;
  const int c = barrayG[row]->cls;
  if (c < 0 || c / 32 >= inst->classes->words) return false;
  return inst->classes->bits[c / 32] >> (c % 32) & 1;
}

// The cell leaves the old tree before its row and coordinates change, so a key drawn from those
// fields still matches during the deletion. Just the coordinate across the row is set; the one
// along it stays, and the rows need legalising afterwards.
void move_to_row(YINST *inst, int s, int t) {
  Yrbtree_deleteItem(row_treesG[s], inst, nullptr);
  inst->row = t;
  if (vertical(t))
    inst->x = barrayG[t]->cx;
  else
    inst->y = barrayG[t]->cy;
  // Bit 2 of the orientation is the cell's own and is kept, while bits 1 and 4 follow the new row.
  // A cell of orientation 3 moved to a row of orientation 4 becomes 2 | 4 = 6.
  if (barrayG[s]->orient != barrayG[t]->orient)
    inst->orient = static_cast<unsigned char>((inst->orient & 2) | (barrayG[t]->orient & 5));
  Yrbtree_insert(row_treesG[t], inst);
}

// The equaliser's rows grouped into sets of close desired lengths.
struct EQROW {
  double key, length;
  int row, set;
};

// Works on a sorted copy and numbers the sets from 1, so 0 keeps meaning unassigned. The tolerance
// is measured from the first key of a set, not from the previous key: with a tolerance of 10, keys
// 100, 108 and 112 give the sets 1, 1 and 2, though 112 is just 4 from 108.
std::vector<EQROW> equaliser_sets(const std::vector<EQROW> &in) {
  std::vector<EQROW> rows = in;
  std::stable_sort(rows.begin(), rows.end(), [](const EQROW &a, const EQROW &b) { return a.key < b.key - 0.00001; });
  const double tolerance = equalize_toleranceG > 0 ? equalize_toleranceG : 2.0 * track_pitchG;
  int set = 0;
  double first = 0;
  for (EQROW &e : rows) {
    if (!set || std::fabs(e.key - first) > tolerance) set++, first = e.key;
    e.set = set;
  }
  return rows;
}

// The answer points into the caller's vector, so the vector must not grow or be sorted while it is
// in use. Null follows an error message, and the callers then skip the row.
const EQROW *row_record(const std::vector<EQROW> &rows, int row, const char *routine) {
  for (const EQROW &e : rows)
    if (e.row == row) {
      if (e.set) return &e;
      Ymessage_print2(YMSG_ERROR, routine, "Invalid set:%d\n", e.set);
      return nullptr;
    }
  Ymessage_print2(YMSG_ERROR, routine, "Could not find row information for equalization:%d\n", row);
  return nullptr;
}

bool length_ignored(int row) { return barrayG[row]->flags & YBLK_IGNORE_LENGTH; }

// A spacer of the model at `left` along the row, in the row tree, the
// explicit feed tree and the list of new spacers.
YINST *place_spacer(YMODEL *model, int row, int *counter, double left, std::vector<YINST *> *made) {
  YINST *inst = drc_add_spacer(model, row, counter, left);
  if (!inst) return nullptr;
  if (explicit_fd_treeG) Yrbtree_insert(explicit_fd_treeG, inst);
  if (YRBTREE *tree = row_tree(row)) Yrbtree_insert(tree, inst);
  made->push_back(inst);
  return inst;
}

// Puts the instance counts back to the values saved before the spacers were made and takes the
// spacers out of the instance tree. They stay reachable through the row tree and the explicit feed
// tree, where place_spacer entered them.
void keep_spacers_apart(int insts, int std, const std::vector<YINST *> &made) {
  numinstsG = insts, numstdG = std;
  if (inst_treeG)
    for (YINST *s : made) Yrbtree_deleteItem(inst_treeG, s, nullptr);
}

}  // namespace

int findunlap(int, int flags) {
  FHunlap_free_row_trees();
  if (superRowsG > 0) install_split_rows();
  const int changed = FHunlap(flags);
  if (superRowsG > 0) {
    FHunlap_free_row_trees();
    install_super_rows();
    FHunlap_build_row_trees(0);
  }
  // Cells found in a row tree give their pins that row's number; the instances numbered above
  // numstdG get row 0 in the next loop. The nets, the timing and the lengths follow, so that they
  // see the new pin positions.
  for (int r = 1; r <= numRowsG; r++)
    if (YRBTREE *tree = row_tree(r))
      for (YINST *inst : FHunlap_row_cells(tree))
        for (YGPIN *pin = inst->pins; pin; pin = pin->next) calc_pin_pos(pin), pgpin(pin)->row = r;
  for (int i = numstdG + 1; i <= numinstsG; i++)
    for (YGPIN *pin = instarrayG[i]->pins; pin; pin = pin->next) calc_pin_pos(pin), pgpin(pin)->row = 0;
  recompute_net_array();
  SAtime_compute();
  calc_block_lengths(0);
  return changed;
}

void calc_block_lengths(int report) {
  longest_rowG = 0;
  longest_row_lengthG = 0;
  int shortest = 0;
  for (int r = 1; r <= numRowsG; r++) {
    YBLOCK *row = barrayG[r];
    double sum = 0;
    if (YRBTREE *tree = row_tree(r))
      for (YINST *inst : FHunlap_row_cells(tree)) sum += model_width(inst);
    // The small allowance keeps rounding noise from adding a unit: a sum of 120.0000000001 gives
    // 120, where a plain ceil would give 121.
    row->length = std::ceil(sum - 1e-9);
    if (!(rmodeG & RMODE_GATE_ARRAY) && !(row->flags & YBLK_LENGTH_FIXED)) {
      const double end = row_start(r) + row->length;
      // Without the long-rows flag the row's end follows its cells in both directions; with it the
      // end can just move outward. A row from 0 to 500 holding 420 of cells ends at 420 without
      // the flag and stays at 500 with it.
      if (!(rmodeG & RMODE_ALLOW_LONG_ROWS) || end > row_end(r)) (vertical(r) ? row->top : row->right) = end;
    }
    if (!longest_rowG || row->length > longest_row_lengthG) longest_rowG = r, longest_row_lengthG = row->length;
    if (!shortest || row->length < barrayG[shortest]->length) shortest = r;
  }
  // Without rows there is no shortest row, and the summary below would index the row array at 0.
  if (!report || !numRowsG) return;
  Ymessage_print(YMSG_PLAIN, nullptr, "BLOCK    TOTAL CELL LENGTHS    OVER/UNDER TARGET      DESIRE\n");
  char a[64], b[64], c[64];
  for (int r = 1; r <= numRowsG; r++) {
    const YBLOCK *row = barrayG[r];
    Ymessage_print2(YMSG_PLAIN, nullptr, "%5d    %18s    %17s   %9s\n", r, Yscale_out_string(a, row->length, 0),
                    Yscale_out_string(b, std::trunc(row->length - desired(r)), 0),
                    Yscale_out_string(c, desired(r), 0));
  }
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nSHORTEST Block is:%4d. Its length is:%s", shortest,
                  Yscale_out_string(a, barrayG[shortest]->length, 0));
  Ymessage_print2(YMSG_PLAIN, nullptr, "\nLONGEST  Block is:%4d. Its length is:%s\n\n", longest_rowG,
                  Yscale_out_string(a, longest_row_lengthG, 0));
}

void even_the_rows(int) {
  if (numRowsG < 2 || !row_treesG) return;
  std::vector<double> excess(numRowsG + 1);
  bool movable = false;
  for (int r = 1; r <= numRowsG; r++) {
    double sum = 0;
    for (YINST *inst : FHunlap_row_cells(row_treesG[r])) sum += model_width(inst);
    excess[r] = sum + add_feed_length(r) - desired(r);
    movable |= Yrbtree_size(row_treesG[r]) >= 2;
  }
  if (!movable) return;
  for (int failures = 0; failures <= 2 * numRowsG;) {
    const int s = static_cast<int>(Yacm_random() % numRowsG) + 1;
    if (Yrbtree_size(row_treesG[s]) < 2) continue;
    // The first and last rows have one neighbour. Elsewhere the neighbour with the smaller excess
    // is the target, and a tie goes to the higher row number.
    const int t = s == numRowsG ? s - 1 : s == 1 ? s + 1 : excess[s + 1] > excess[s - 1] ? s - 1 : s + 1;
    std::vector<YINST *> cells = FHunlap_row_cells(row_treesG[s]);
    YINST *moved = nullptr;
    double w = 0;
    for (int k = 0; k < 6 && k < static_cast<int>(cells.size()); k++) {
      YINST *c = cells[cells.size() - 1 - k];
      w = model_width(c);
      // The move must leave the target below the source's old excess, so the larger excess of the
      // pair falls. With excesses of 50 and 20, a cell of width 20 moves and leaves 30 and 40; a
      // cell of width 30 would just swap the two figures and is refused.
      if (excess[t] + w < excess[s] && class_allowed(c, t)) {
        moved = c;
        break;
      }
    }
    if (!moved) {
      failures++;
      continue;
    }
    excess[s] -= w, excess[t] += w;
    move_to_row(moved, s, t);
    failures = 0;
  }
}

// Equalising needs legal rows and their trees, and it disturbs them, so it sits between two
// legalising calls. Compaction of the variable area runs while the split rows are still installed;
// the super rows come back before the final pads and the complex segments.
void findunlap2() {
  FHunlap_free_row_trees();
  Ymessage_print(YMSG_PLAIN, nullptr, "\nRow lengths after feedthru insertion:\n");
  if (superRowsG > 0) install_split_rows();
  FHunlap(24588);
  if ((umodeG & UMODE_EQUALIZE) && !(rmodeG & RMODE_GATE_ARRAY)) {
    equalize_rows(0);
    FHunlap(24588);
  }
  calc_block_lengths(1);
  if (((rmodeG & RMODE_OUTPUT_AT_DENSITY) || ICregion_needs_compaction(0)) && area_passesG > 0) {
    compact_variable_area();
    SApad_place(0);
    setup_routing_regions();
  }
  if (superRowsG > 0) {
    FHunlap_free_row_trees();
    install_super_rows();
    FHunlap_build_row_trees(0);
  }
  SApad_place(0);
  route_complex_segments();
}

// Takes the last model in the row's list that fits, which is the widest one as long as the list is
// in ascending width. From widths 2, 5 and 10, a gap of 7 gets the 5. A negative width asks for
// the first model, and null means that nothing fits.
YMODEL *find_equalizer_model(int row, int width) {
  if (row < 1 || row >= static_cast<int>(equalizer_spacersG.size()) || equalizer_spacersG[row].empty()) return nullptr;
  const auto &models = equalizer_spacersG[row];
  if (width < 0) return models.front();
  YMODEL *best = nullptr;
  for (YMODEL *m : models)
    if (pmodel(m).width <= width) best = m;
  return best;
}

void equalize_rows(int) {
  if (!numRowsG || !row_treesG) return;
  calc_block_lengths(0);
  const int insts = numinstsG, std = numstdG;
  init_feed_tree();
  std::vector<EQROW> records;
  for (int r = 1; r <= numRowsG; r++)
    if (!length_ignored(r)) records.push_back({desired(r), barrayG[r]->length, r, 0});
  records = equaliser_sets(records);
  std::map<int, double> set_length;
  double common_end = -1e300;
  for (const EQROW &e : records) {
    set_length[e.set] = std::max(set_length[e.set], e.length);
    common_end = std::max(common_end, row_start(e.row) + e.length);
  }
  std::vector<YINST *> made;
  std::vector<int> counters(numRowsG + 1, 0);
  for (int r = 1; r <= numRowsG; r++) {
    if (length_ignored(r)) continue;
    const EQROW *e = row_record(records, r, "equalize_rows");
    if (!e) continue;
    // In class mode a row is brought up to the longest row of its set; otherwise the rows are
    // brought to a common end. Rows starting at 0 and 50 with lengths 400 and 420 have the common
    // end 470, so they lack 70 and 0.
    double deficit = (umodeG & UMODE_EQUALIZE_CLASS) ? set_length[e->set] - barrayG[r]->length
                                                      : common_end - (row_start(r) + barrayG[r]->length);
    const bool distribute = !(umodeG & UMODE_NO_DISTRIBUTE);
    // Each round uses as many of one model as fit and leaves the rest to a narrower one: a deficit
    // of 23 with widths 3 and 10 takes two of 10, then one of 3.
    while (deficit > 0) {
      YMODEL *m = find_equalizer_model(r, static_cast<int>(deficit));
      if (!m) break;
      const int width = pmodel(m).width;
      if (width <= 0) break;
      const int n = static_cast<int>(deficit / width);
      if (!n) break;
      // Spread spacers divide the row evenly: two of them in a row from 0 to 100 go to 33 and 66.
      // These places may lie on cells, which the FHunlap call at the end sorts out.
      const int step = distribute ? static_cast<int>((row_end(r) - row_start(r)) / (n + 1)) : width;
      int left = static_cast<int>(distribute ? row_start(r) + step : row_end(r));
      for (int k = 0; k < n; k++, left += step) {
        place_spacer(m, r, &counters[r], left, &made);
        deficit -= width;
      }
    }
  }
  keep_spacers_apart(insts, std, made);
  if (made.empty()) return;
  calc_block_lengths(0);
  // The counters go along so that further spacers of a row continue its count instead of starting
  // again from 0.
  if (FHunlap(0x402D)) re_equalize_rows(counters.data());
}

void re_equalize_rows(int *counts) {
  if (!numRowsG || !row_treesG) return;
  std::vector<int> own;
  if (!counts) own.assign(numRowsG + 1, 0), counts = own.data();
  const int insts = numinstsG, std = numstdG;
  std::vector<EQROW> records;
  std::vector<std::vector<std::pair<double, double>>> extents(numRowsG + 1);
  auto extent = [](YINST *inst, int row) {
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    return vertical(row) ? std::pair{b, t} : std::pair{l, r};
  };
  for (int r = 1; r <= numRowsG; r++) {
    if (length_ignored(r)) continue;
    YINST *last = static_cast<YINST *>(Yrbtree_max(row_treesG[r]));
    records.push_back({desired(r), last ? extent(last, r).second : row_end(r), r, 0});
    for (YINST *inst : FHunlap_row_cells(row_treesG[r])) extents[r].push_back(extent(inst, r));
  }
  // A spacer may be in both the row tree and the feed tree and so be listed twice. That does no
  // harm: after the first copy the fill position is already at its far edge, so the second leaves
  // no gap.
  each_explicit_feed([&](YINST *f) {
    if (f->row >= 1 && f->row <= numRowsG && !length_ignored(f->row)) extents[f->row].push_back(extent(f, f->row));
  });
  records = equaliser_sets(records);
  std::map<int, double> set_end;
  // The count test keeps a set without an entry from being read as 0, which would beat the true
  // end of rows lying at negative coordinates.
  for (const EQROW &e : records) set_end[e.set] = std::max(set_end.count(e.set) ? set_end[e.set] : -1e300, e.length);
  std::vector<YINST *> made;
  for (int r = 1; r <= numRowsG; r++) {
    if (extents[r].empty()) continue;
    const EQROW *e = row_record(records, r, "re_equalize_rows");
    if (!e) continue;
    auto spans = extents[r];
    std::sort(spans.begin(), spans.end());
    double at = row_start(r);
    const double end = set_end[e->set];
    // An empty span at the set's end makes the loop treat the stretch after the last cell as one
    // more gap. With a start of 0, spans 0-40 and 55-90 and an end of 100, the gaps are 15 and 10.
    spans.push_back({end, end});
    for (auto [lo, hi] : spans) {
      double d = std::min(lo, end) - at;
      double left = zorvex_rint(at);
      while (d > 0) {
        YMODEL *m = find_equalizer_model(r, static_cast<int>(d));
        if (!m || pmodel(m).width <= 0) break;
        const int width = pmodel(m).width, n = static_cast<int>(d / width);
        if (!n) break;
        for (int k = 0; k < n; k++, left += width, d -= width) place_spacer(m, r, &counts[r], left, &made);
      }
      // Spans may overlap or nest, so the fill position must not step back to the end of a shorter
      // one.
      at = std::max(at, hi);
    }
  }
  // The local counters are filled just when the caller passed none. A call from equalize_rows
  // therefore keeps its spacers out of the instance array, while a call on its own enters them.
  if (own.empty())
    keep_spacers_apart(insts, std, made);
  else if (!made.empty()) {
    // The spacers join the instance array, and the instance count with
    // them: the array's end-of-input step initialises and numbers
    // 1..numinstsG, and the macros must stay above the row cells.
    numinstsG = static_cast<int>(Yrbtree_size(inst_treeG));
    Ystructure_instance_end();
  }
}
