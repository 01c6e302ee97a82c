// Rows fitted to their cells before the regions are cut: row ends moved to
// the first and last cell, far ends of neighbouring rows aligned, cells
// centred across their row, and overlapping or touching rows pulled apart.
#include <algorithm>
#include <climits>
#include <cmath>

#include "driver.h"
#include "model.h"
#include "groute.h"
#include "regions.h"
#include "structure.h"
#include "yposition.h"
#include "yquad.h"
#include "yrbtree.h"
#include "yrow.h"
#include "yscale.h"
#include "ytrans.h"

namespace {

// Starting value for a running minimum and, negated, a running maximum. centre_cells also takes a
// minimum still this large as the sign that the row held no cells.
constexpr double k2p51 = 2251799813685248.0;
// The sign bit of rmodeG. While it is set, the first pass of ICregion_align_rows does not fit row
// ends to their cells, though align_far_ends can still move them.
constexpr int kAllowLongRows = int(0x80000000u);

YRBTREE *row_tree(int i) { return row_treesG ? row_treesG[i] : nullptr; }

// A model without tiles yields 0, so the cell's own coordinate then stands for its edge.
int first_tile_edge(YINST *inst, bool low) {
  const PMODEL &m = pmodel(inst->model);
  if (m.tiles.empty()) return 0;
  return low ? m.tiles[0].left : m.tiles[0].right;
}

// The hard cell that lies beyond the far end of each row, 0 for none.
std::vector<int> macros_beyond_rows() {
  // Indexed by row number, so slot 0 stays unused. The value 0 is free to mean no macro because
  // the instances scanned start at numstdG + 1.
  std::vector<int> beyond(numRowsG + 1, 0);
  if (!nummacrosG) return beyond;
  for (int r = 1; r <= numRowsG; r++) {
    YBLOCK *row = barrayG[r];
    for (int i = numstdG + 1; i <= numinstsG; i++) {
      YINST *inst = instarrayG[i];
      if (!inst->model) continue;
      // The first pad ends the scan, so a hard cell is found only if it comes before the pads in
      // instarrayG.
      if (base_type(inst->model) == YMODEL_PAD) break;
      if (base_type(inst->model) != YMODEL_HARDCELL) continue;
      for (const CELLTILE &t : pmodel(inst->model).tiles) {
        int x1 = t.left, y1 = t.bottom, x2 = t.right, y2 = t.top;
        YtranslateT(&x1, &y1, &x2, &y2, inst->orient);
        const int ix = int(inst->x), iy = int(inst->y);
        x1 += ix, x2 += ix, y1 += iy, y2 += iy;
        bool hit;
        // The tile must start at or past the row's centre, reach past its far end and share part
        // of its width. A row centred at x 50, ending at 100 and spanning y 0 to 10 is hit by a
        // tile at x 120 to 200, y 5 to 30.
        if (!row_vertical(row))
          hit = int(x1 - row->cx) >= 0 && YprojectX(int(row->right), 1073741823, x1, x2) > 0 &&
                YprojectY(int(row->bottom), int(row->top), y1, y2) > 0;
        else
          hit = int(y1 - row->cy) >= 0 && YprojectX(int(row->left), int(row->right), x1, x2) > 0 &&
                YprojectY(int(row->top), 1073741823, y1, y2) > 0;
        // A later match overwrites an earlier one, so the row keeps the highest-numbered macro,
        // not the nearest. align_far_ends only compares these numbers for equality.
        if (hit) beyond[r] = i;
      }
    }
  }
  return beyond;
}

// Cells centred across the row, and the row's sides moved to the cells'.
void centre_cells(YBLOCK *row, YRBTREE *tree) {
  const bool vertical = row_vertical(row);
  double lo = k2p51, hi = -k2p51;
  for (auto *inst = static_cast<YINST *>(tree ? Yrbtree_enumerate(tree, 1) : nullptr); inst;
       inst = static_cast<YINST *>(Yrbtree_enumerate(tree, 0))) {
    // Each box is read before its cell moves, so lo and hi describe the cells as they were placed.
    // Only the coordinate across the row changes; the order along it, which ICregion_align_rows
    // relies on for the first and last cell, is untouched.
    double x1, y1, x2, y2;
    Yposition_get(inst, &x1, &y1, &x2, &y2);
    if (vertical) {
      lo = std::min(lo, x1), hi = std::max(hi, x2);
      inst->x = std::floor((x1 + x2) / 2);
    } else {
      lo = std::min(lo, y1), hi = std::max(hi, y2);
      inst->y = std::floor((y1 + y2) / 2);
    }
  }
  const int align = row->flags & YBLK_ALIGN_MASK;
  // An empty row leaves lo at its huge start value and returns here with its sides intact. The two
  // alignments named here also keep their sides, although their cells have already been centred.
  if (!(lo < 2147483647) || align == YBLK_ALIGN_OFFSET || align == YBLK_ALIGN_SUPPLY_PINS) return;
  double &low = vertical ? row->left : row->bottom, &high = vertical ? row->right : row->top;
  const double old_low = low, old_high = high;
  low = Yscale_remove_epsilon(lo), high = Yscale_remove_epsilon(hi);
  // Cells that span less than the row's height must not shrink the row: with height 10 and cells
  // from 2 to 9, the span of 7 puts both old sides back. The centre line is recomputed in either
  // case.
  if (high - low < row->height) low = old_low, high = old_high;
  (vertical ? row->cx : row->cy) = (low + high) / 2;
}

// The rows around `r` that end against the same macro at the same far end.
void align_far_ends(int r, const std::vector<int> &beyond) {
  YBLOCK *row = barrayG[r];
  const bool vertical = row_vertical(row);
  auto same = [&](int j) {
    return row_vertical(barrayG[j]) == vertical && beyond[j] == beyond[r] && prow(j).far_end == prow(r).far_end;
  };
  // The run grows both ways from r until a row that is neither fixed nor a match. Fixed rows do
  // not break it, so matching rows on both sides of one still line up.
  int down = r - 1;
  while (down >= 1 && (row_fixed(barrayG[down]) || same(down))) down--;
  int up = r + 1;
  while (up <= numRowsG && (row_fixed(barrayG[up]) || same(up))) up++;
  double end = -k2p51;
  for (int j = down + 1; j < up; j++) {
    if (!vertical)
      end = std::max(end, barrayG[j]->right);
    else if (!row_fixed(barrayG[j]))
      end = std::max(end, barrayG[j]->top);
  }
  // Only row r is written, and the caller visits the others in turn. Rows ending at 90, 120 and
  // 100 in one run all end at 120, since raising one row never raises the maximum. Gate arrays
  // keep their ends.
  if (rmodeG & RMODE_GATE_ARRAY) return;
  (vertical ? row->top : row->right) = int(end);
}

}  // namespace

// Fits row ends first, because the macro search and align_far_ends both read them, and removes
// overlap last, because centring moves row sides. The results cover horizontal rows only: without
// one that holds cells, *left is INT_MAX and *right INT_MIN. With no rows at all, neither is
// written.
void ICregion_align_rows(double *left, double *right) {
  if (numRowsG <= 0) return;
  if (!nummacrosG) {
    // Without macros every row of a direction reaches the farthest end.
    for (bool vertical : {false, true}) {
      // With equal far ends per direction and no macros to tell rows apart, align_far_ends later
      // treats neighbouring rows of one direction as a single run.
      int far = INT_MIN;
      for (int i = 1; i <= numRowsG; i++)
        if (row_vertical(barrayG[i]) == vertical && prow(i).far_end > far) far = int(prow(i).far_end);
      for (int i = 1; i <= numRowsG; i++)
        if (row_vertical(barrayG[i]) == vertical) prow(i).far_end = far;
    }
  }
  int lo_h = INT_MAX, hi_h = INT_MIN, lo_v = INT_MAX, hi_v = INT_MIN;
  for (int i = 1; i <= numRowsG; i++) {
    YRBTREE *tree = row_tree(i);
    if (!tree || !Yrbtree_size(tree)) continue;
    YBLOCK *row = barrayG[i];
    auto *first = static_cast<YINST *>(Yrbtree_min(tree));
    auto *last = static_cast<YINST *>(Yrbtree_max(tree));
    const bool vertical = row_vertical(row);
    const int lo = int((vertical ? first->y : first->x) + first_tile_edge(first, true));
    const int hi = int((vertical ? last->y : last->x) + first_tile_edge(last, false));
    (vertical ? lo_v : lo_h) = std::min(vertical ? lo_v : lo_h, lo);
    (vertical ? hi_v : hi_h) = std::max(vertical ? hi_v : hi_h, hi);
    // Fixed rows have already counted towards the extents above; they are skipped only for the
    // move itself.
    if (row_fixed(row) || rmodeG & (RMODE_GATE_ARRAY | kAllowLongRows)) continue;
    (vertical ? row->bottom : row->left) = lo;
    (vertical ? row->top : row->right) = hi;
  }
  const std::vector<int> beyond = macros_beyond_rows();
  for (int i = 1; i <= numRowsG; i++) {
    if (row_fixed(barrayG[i])) continue;
    centre_cells(barrayG[i], row_tree(i));
    align_far_ends(i, beyond);
  }
  ICregion_remove_row_overlap();
  *left = lo_h, *right = hi_h;
}

// Repeats whole passes until no row's window returns another row, because moving one side can
// bring a row up against a third. The tree is rebuilt for each pass, as its boxes are copies that
// do not follow the rows.
void ICregion_remove_row_overlap() {
  for (bool found = true; found;) {
    found = false;
    YQUAD *tree = Yquad_init(4096.0, 17592186044416.0);
    for (int i = 1; i <= numRowsG; i++) {
      YBLOCK *row = barrayG[i];
      YRECT box{row->left, row->bottom, row->right, row->top};
      Yquad_add(tree, &box, reinterpret_cast<void *>(intptr_t(i)));
    }
    for (int i = 1; i <= numRowsG; i++) {
      YBLOCK *a = barrayG[i];
      YRECT window{a->left, a->bottom, a->right, a->top};
      for (YQUADITEM *e = Yquad_enumerate(tree, &window, nullptr); e; e = Yquad_enumerate(tree, &window, e)) {
        const int j = int(intptr_t(e->data));
        if (j == i) continue;
        found = true;
        YBLOCK *b = barrayG[j];
        const YRECT &jb = e->box;
        // Measured from a's present sides to b's box as stored at the start of the pass, so a side
        // of a moved earlier in this pass already counts.
        const double dy = std::min(a->top, jb.y2) - std::max(a->bottom, jb.y1);
        const double dx = std::min(a->right, jb.x2) - std::max(a->left, jb.x1);
        bool split_x;
        if (!row_vertical(a) && !row_vertical(b)) {
          if (dy < 0) continue;
          split_x = false;
        } else if (row_vertical(a) && row_vertical(b)) {
          if (dx < 0) continue;
          split_x = true;
        } else if (dx >= 0 && dy >= 0) {
          // Crossing rows are cut along the axis where they overlap less: dx 3 and dy 40 moves
          // left and right sides and leaves the heights alone.
          split_x = dx < dy;
        } else if (dx >= 0 || dy >= 0) {
          split_x = dx >= 0;
        } else {
          continue;
        }
        if (split_x) {
          const double mid = zorvex_rint((std::max(a->left, b->left) + std::min(a->right, b->right)) / 2);
          YBLOCK *low = a->left < b->left ? a : b, *high = low == a ? b : a;
          low->right = mid - 1, prow(low->row).right = int(low->right);
          high->left = mid + 1, prow(high->row).left = int(high->left);
        } else {
          // Rows at 0 to 10 and 8 to 20 give mid 9, so they end at 8 and start at 10. Meeting the
          // same pair again from the other row gives (10 + 8) / 2, again 9, and changes nothing.
          // With equal bottoms, a takes the upper part.
          const double mid = zorvex_rint((std::max(a->bottom, b->bottom) + std::min(a->top, b->top)) / 2);
          if (a->bottom < b->bottom) {
            // The copy in prow must follow the row, since the region code takes its rectangles
            // from prow.
            a->top = mid - 1, prow(a->row).top = int(a->top);
            b->bottom = mid + 1, prow(b->row).bottom = int(b->bottom);
          } else {
            a->bottom = mid + 1, prow(a->row).bottom = int(a->bottom);
            b->top = mid - 1, prow(b->row).top = int(b->top);
          }
        }
      }
    }
    Yquad_free(tree, nullptr);
  }
}

// Returns 1 at the first overlap met while laying rows, macros and, when io_mode is 0, pads into a
// throwaway plane. The plane is freed, but the row and cell moves made on the way remain.
int ICregion_needs_compaction(int io_mode) {
  REGIONBUILD trial{};
  trial.plane = _Ytile_init(compare_words, 0, 0, 0);
  double lo, hi;
  ICregion_align_rows(&lo, &hi);
  for (int i = 1; i <= numRowsG; i++) row_integer_box(barrayG[i]);
  int result = 0;
  for (int i = 1; i <= numRowsG && !result; i++) {
    YBLOCK *row = barrayG[i];
    PROW &p = prow(i);
    // A row with no length and no width would cover no area, so it is stretched to its far end, in
    // the row itself as well as in prow.
    if (row->length == 0.0 && p.left == p.right && !row_vertical(row)) {
      p.right = int(p.far_end), row->right = int(p.far_end);
    } else if (row->length == 0.0 && p.bottom == p.top && row_vertical(row)) {
      p.top = int(p.far_end), row->top = int(p.far_end);
    }
    YRECT rect{double(p.left), double(p.bottom), double(p.right), double(p.top)};
    // Tested before the rectangle is added, otherwise it would meet itself in the plane.
    if (region_overlaps(trial.plane, rect))
      result = 1;
    else if (add_region(&trial, rect, REGION_ROW, row))
      region_fatal("setup_routing_regions");
  }
  for (int i = numstdG + 1; i <= numinstsG && !result; i++) {
    YINST *inst = instarrayG[i];
    if (!inst->model) continue;
    const int type = base_type(inst->model);
    const bool hard = type == YMODEL_HARDCELL, pad = type == YMODEL_PAD;
    if (!(hard && !check_for_except(inst)) && !(pad && !io_mode)) continue;
    for (const YRECT &rect : instance_rects(inst)) {
      if (region_overlaps(trial.plane, rect)) {
        // Leaves only the rectangle loop; the outer loop stops on its own test of result.
        result = 1;
        break;
      }
      if (add_region(&trial, rect, hard ? REGION_MACRO : REGION_PAD, inst)) region_fatal("setup_routing_regions");
    }
  }
  Ytile_free(trial.plane);
  return result;
}
