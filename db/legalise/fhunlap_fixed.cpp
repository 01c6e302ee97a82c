// Legalisation of rows with fixed cells: obstacles from blocked spans and
// rigidly fixed cells, cells fixed from the row's right end, shared
// boundaries fitted into free spans, double-height rows and the rigid
// spacer cells in front of rigidly fixed cells.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fhfixcons.h"
#include "fhunlap.h"
#include "rows.h"
#include "structure.h"
#include "yinterval.h"
#include "ymalloc.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ystring.h"

namespace {

// Places the cells of one row around its obstacles and makes the spacers that fill gaps before
// rigidly fixed cells. The row pass walks the row tree three times: to measure and mark, to
// re-resolve constraints and collect rigid cells as obstacles, and to put the other cells into the
// free spans. Cells tied to the right end are then laid from that end leftwards and shifted up
// against the packed part. Both jobs work on the global rows and on row trees that must already
// exist, and resort a tree once its cells have moved or spacers have joined it.
constexpr double kEps = 0.00001;

using Spans = std::vector<std::pair<double, double>>;

// True for the neighbourhood, fixed and rigid kinds (-2, -3, -5); free, class and approximate
// cells are above the limit, and hard cells and nocheck cells are excluded by name.
bool is_fixed(const YINST *inst) {
  return inst->cls < FHKIND_APPROXIMATELY && inst->cls != FHKIND_HARDCELL && inst->cls != FHKIND_NOCHECK;
}

// Looks at the first location of the constraint only; a cell without a constraint counts as not
// right-sided.
bool right_side(YINST *inst) { return inst->fixcons && FHfixcons_right_side(inst, inst->fixcons->locs); }

// Union of spans, sorted.
Spans merge(Spans s) {
  std::sort(s.begin(), s.end());
  Spans out;
  for (const auto &v : s) {
    // Touching spans join as well as overlapping ones, so (0,4) and (4,6) become (0,6) and no
    // empty gap is left between them.
    if (!out.empty() && v.first <= out.back().second)
      out.back().second = std::max(out.back().second, v.second);
    else
      out.push_back(v);
  }
  return out;
}

// The parts of [lo, hi] that no span covers.
Spans complement(const Spans &taken, double lo, double hi) {
  Spans out;
  double at = lo;
  // Taken spans (2,4) and (3,6) within [0,10] leave (0,2) and (6,10). The maximum below keeps a
  // span that ends before lo from pulling the position back.
  for (const auto &s : merge(taken)) {
    if (s.first > at) out.emplace_back(at, std::min(s.first, hi));
    at = std::max(at, s.second);
    if (at >= hi) break;
  }
  if (at < hi) out.emplace_back(at, hi);
  return out;
}

Spans joined(const Spans &a, const Spans &b) {
  Spans all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

double width_of(YINST *inst, const YBLOCK *row) { return FHunlap_rel_hi(inst, row) - FHunlap_rel_lo(inst, row); }

// Lower edge of the instance along the row.
double low_edge(YINST *inst, const YBLOCK *row) { return FHunlap_along(inst, row) + FHunlap_rel_lo(inst, row); }
// Positions are centres, so an edge is converted first: lower edge 10 with a relative edge of -3
// gives centre 13.
void place_low(YINST *inst, const YBLOCK *row, double lo) { FHunlap_set_along(inst, row, lo - FHunlap_rel_lo(inst, row)); }

// Fits a cell with a shared boundary against a placed neighbour whose
// shared edge ends where a shared free span starts; true when placed.
bool fit_shared(YINST *inst, int row, const Spans &shared_free, const std::vector<YINST *> &placed, Spans *placed_set,
                Spans *shared_set, double *out) {
  const YBLOCK *r = barrayG[row];
  double slo, shi;
  if (!FHunlap_shared_span(inst, r, &slo, &shi)) return false;
  for (const auto &span : shared_free) {
    const double s = FHunlap_snap_up(span.first);
    if (span.second - s < shi - slo) continue;
    for (YINST *p : placed) {
      double plo, phi;
      if (!FHunlap_shared_span(p, r, &plo, &phi) || std::fabs(FHunlap_along(p, r) + phi - s) >= kEps) continue;
      // The neighbour's shared box must stop short of its own right edge, and the new cell's box
      // must start inside its left edge; only then may the two outlines overlap.
      const bool p_inset_right = phi < FHunlap_rel_hi(p, r) - kEps;
      bool ok = p_inset_right && slo > FHunlap_rel_lo(inst, r) + kEps;
      if (!ok && p_inset_right && (FHunlap_modeG & FHUNLAP_SHARED)) {
        // With the shared option on, the cell may be turned to bring its inset to the left. The
        // box is read again after each change of orientation, because slo and shi depend on it,
        // and a turn that does not help is undone.
        const int turned = inst->orient ^ 2;
        if (FHfixcons_check_orient(inst, turned, row)) {
          const int was = inst->orient;
          inst->orient = static_cast<unsigned char>(turned);
          ++Ystructure_inst_changesG;
          FHunlap_shared_span(inst, r, &slo, &shi);
          ok = slo > FHunlap_rel_lo(inst, r) + kEps;
          if (!ok) {
            inst->orient = static_cast<unsigned char>(was);
            ++Ystructure_inst_changesG;
            FHunlap_shared_span(inst, r, &slo, &shi);
          }
        }
      }
      if (!ok) continue;
      // The shared box, not the outline, starts at s. With s 10, box -2..2 and outline -3..3 the
      // centre is 12: the box covers 10..14 and the cell 9..15, one unit into its neighbour.
      FHunlap_set_along(inst, r, s - slo);
      inst->flags2 |= FHINST_SHARED_LOW;
      p->flags2 |= FHINST_SHARED_HIGH;
      const double lo = low_edge(inst, r), hi = lo + width_of(inst, r);
      // The full outline goes into one set and the shared box into the other, so ordinary cells
      // keep clear of the outline while later shared cells can still overlap it.
      placed_set->emplace_back(lo, hi);
      shared_set->emplace_back(s, s + (shi - slo));
      *out = hi;
      return true;
    }
  }
  return false;
}

}  // namespace

// Answers 1 when the row had blocked spans on entry or holds a rigidly fixed cell, else 0; *out
// receives the end of the packed part. The start and limit arguments are not used. The row's upper
// end may be changed while this runs, so every exit after that point has to restore it.
int FHunlap_restore_fix_placement(UNLAPINFO *info, int row, int flags, double, double, double *out) {
  YBLOCK *r = barrayG[row];
  YRBTREE *tree = info->trees[row];
  const bool vertical = FHunlap_vertical(r);
  const double row_lo = FHunlap_row_lo(r);
  Spans left_obstacles = FHunlap_spans(info->blocked ? info->blocked[row] : nullptr);
  int result = left_obstacles.empty() ? 0 : 1;
  *out = row_lo;

  // First walk: marks and the packed width.
  double total = 0;
  bool right_mark = false, left_mark = !left_obstacles.empty(), nei_mark = false;
  for (YINST *inst : FHunlap_row_cells(tree)) {
    // Deleting during the walk is possible because FHunlap_row_cells hands out a separate vector
    // of the cells.
    if ((flags & 0x10) && unlap_is_spacer(inst)) {
      Yrbtree_deleteItem(tree, inst, nullptr);
      continue;
    }
    if (!FHunlap_gate_array()) {
      double l = 0, b = 0, rr = 0, t = 0;
      Ystructure_model_bound(inst->model, &l, &b, &rr, &t);
      const double w = width_of(inst, r), h = vertical ? rr - l : t - b;
      const double band = vertical ? r->right - r->left : r->top - r->bottom;
      // A cell no higher than half the row, with one unit of tolerance, counts half its width in
      // whole units: width 7 adds 3.
      total += (h - 1 <= band / 2) ? static_cast<long>(w) / 2 : w;
    }
    if (inst->cls == FHKIND_RIGIDLY) result = 1;
    if ((flags & 0x1000) && inst->cls == FHKIND_NEIGHBORHOOD && inst->fixcons &&
        inst->fixcons->type == FHFIX_RIGID_NEIGHBORHOOD)
      nei_mark = true;
    if (is_fixed(inst) && inst->fixcons) (right_side(inst) ? right_mark : left_mark) = true;
  }
  if (!right_mark && !left_mark && !nei_mark) return result;
  const double saved_hi = FHunlap_row_hi(r);
  // A reference into the row itself: writing it changes the end that the constraint code and
  // FHunlap_row_hi see.
  double &upper = vertical ? r->top : r->right;
  // Right-sided cells are resolved against a row cut to the packed width, not its real end.
  // Gate-array rows are bounded, so there the end stays and the right-hand pass is dropped.
  if (right_mark && !FHunlap_gate_array())
    upper = row_lo + total;
  else
    right_mark = false;

  // Second walk: re-resolved constraints and the rigid obstacles.
  Spans right_obstacles;
  double left_limit = row_lo, right_front = 0;
  bool resort = false, have_front = false;
  std::vector<YINST *> double_height;
  for (YINST *inst : FHunlap_row_cells(tree)) {
    if (inst->cls == FHKIND_HARDCELL || inst->cls == FHKIND_NOCHECK) continue;
    // A double-height cell is handled only in a row flagged for such cells; it is remembered so
    // that its span can be blocked in the next row at the end.
    if (FHunlap_double_height(inst)) {
      if (!(r->flags & YBLK_DOUBLE_HEIGHT)) continue;
      double_height.push_back(inst);
    }
    if (is_fixed(inst) && inst->fixcons) {
      const bool rigid = inst->cls == FHKIND_RIGIDLY;
      // Under 0x20 a constraint is resolved again for bit 1, for bit 4 with a rigid cell, or when
      // the instance asks for it; otherwise only right-sided cells are, and only if the row's end
      // was moved.
      if (flags & 0x20) {
        if ((flags & 1) || ((flags & 4) && rigid) || (inst->flags2 & FHINST_RERESOLVE)) {
          FHfixcons_init(inst, inst->fixcons->locs);
          if (!rigid) resort = true;
        }
      } else if (right_mark && right_side(inst)) {
        FHfixcons_init(inst, inst->fixcons->locs);
      }
    }
    if ((flags & 4) && inst->cls == FHKIND_RIGIDLY) {
      const double lo = inst->x + FHunlap_inst_lo(inst, 1), hi = inst->x + FHunlap_inst_hi(inst, 1);
      if (right_side(inst)) {
        right_obstacles.emplace_back(lo, hi);
        right_front = have_front ? std::min(right_front, lo) : lo;
        have_front = true;
      } else {
        left_obstacles.emplace_back(lo, hi);
        left_limit = std::max(left_limit, hi);
      }
    }
  }
  // Without obstacles no cell is repacked; the tree is resorted because re-resolved cells may have
  // changed their order.
  if (left_obstacles.empty() && right_obstacles.empty()) {
    if (resort && !right_mark) FHunlap_resort_row(info, row);
    upper = saved_hi;
    return result;
  }

  left_obstacles = merge(left_obstacles);
  YINTERVAL *blocked = FHunlap_blocked(info, row);
  // The row's blocked set is rebuilt from the merged list, so it now also holds the left-hand
  // rigid cells.
  Yinterval_empty(blocked, nullptr, nullptr);
  for (const auto &s : left_obstacles) Yinterval_insert2(blocked, s.first, s.second, FHunlap_span_mark());
  right_obstacles = merge(right_obstacles);
  std::vector<YINST *> right_tree;
  double cursor = FHunlap_snap_up(row_lo);
  *out = cursor;
  Spans placed_set, shared_set;
  std::vector<YINST *> placed;
  const bool shared_row = (r->flags & FHROW_SHARED) != 0;
  // Free spans run on far past the row's end, so that cells past it still
  // find room (the margin is added: rows at negative coordinates too).
  const double far_end = FHunlap_row_hi(r) + 100 * std::max(1.0, r->length);
  // Both helpers capture by reference, so each call sees the cells placed so far.
  auto free_spans = [&] { return complement(joined(left_obstacles, placed_set), row_lo, far_end); };
  auto shared_free = [&] { return shared_row ? complement(joined(left_obstacles, shared_set), row_lo, far_end) : Spans{}; };
  Spans frees = free_spans(), shared_frees = shared_free();

  // Third walk: the cells into the free spans, left to right.
  const std::vector<YINST *> cells = FHunlap_row_cells(tree);
  size_t stop = cells.size();
  for (size_t i = 0; i < cells.size(); ++i) {
    YINST *inst = cells[i];
    // Once the cursor is past the last left obstacle, the remaining cells go to the right-hand
    // pass.
    if (right_mark && cursor >= left_limit) {
      stop = i;
      break;
    }
    if (inst->cls == FHKIND_HARDCELL || inst->cls == FHKIND_NOCHECK) continue;
    if (is_fixed(inst) && right_side(inst)) {
      right_tree.push_back(inst);
      continue;
    }
    if (inst->cls == FHKIND_RIGIDLY) continue;
    if (!shared_frees.empty() && fit_shared(inst, row, shared_frees, placed, &placed_set, &shared_set, out)) {
      placed.push_back(inst);
    } else {
      // A cell that fits nowhere keeps its position.
      const double w = width_of(inst, r);
      for (size_t k = 0; k < frees.size(); ++k) {
        const auto span = frees[k];
        // In ordered mode a cell never starts before the cursor. Otherwise the first span wide
        // enough wins, so a narrow cell can land in a gap ahead of cells placed earlier.
        if ((FHunlap_modeG & FHUNLAP_ORDERED) && span.second < cursor) continue;
        const double s = FHunlap_snap_up((FHunlap_modeG & FHUNLAP_ORDERED) ? std::max(span.first, cursor) : span.first);
        if (span.second - s < w - kEps) continue;
        place_low(inst, r, s);
        cursor = s + w;
        placed_set.emplace_back(s, cursor);
        *out = cursor;
        double slo, shi;
        if (shared_row && FHunlap_shared_span(inst, r, &slo, &shi)) {
          const double c = FHunlap_along(inst, r);
          shared_set.emplace_back(c + slo, c + shi);
        }
        placed.push_back(inst);
        // The span splits around the cell.
        Spans parts;
        // Placing a width of 5 at 2 in span (0,20) leaves (0,2) and (7,20), put back at the same
        // index to keep the list sorted.
        if (s > span.first) parts.emplace_back(span.first, s);
        if (span.second > cursor) parts.emplace_back(cursor, span.second);
        frees.erase(frees.begin() + k);
        frees.insert(frees.begin() + k, parts.begin(), parts.end());
        break;
      }
    }
    // A shared fit changes placed_set without touching frees, so both lists are computed anew
    // after each cell.
    if (shared_row) {
      frees = free_spans();
      shared_frees = shared_free();
    }
  }
  if (!left_obstacles.empty()) *out = std::max(*out, left_limit);

  if (right_mark) {
    for (size_t i = stop; i < cells.size(); ++i) {
      YINST *inst = cells[i];
      if (std::find(right_tree.begin(), right_tree.end(), inst) != right_tree.end()) continue;
      // Movable cells left over are queued behind the cursor in tree order, which gives the sort
      // below positions to go by.
      if (!(is_fixed(inst) && right_side(inst)) && inst->cls != FHKIND_RIGIDLY && inst->cls != FHKIND_HARDCELL) {
        const double w = width_of(inst, r);
        place_low(inst, r, cursor);
        cursor = FHunlap_snap_up(cursor + w);
      }
      right_tree.push_back(inst);
    }
    // Rightmost first; cells closer than kEps count as equal and keep their order.
    std::stable_sort(right_tree.begin(), right_tree.end(), [&](YINST *a, YINST *b) {
      const double pa = FHunlap_along(a, r), pb = FHunlap_along(b, r);
      return std::fabs(pa - pb) >= kEps && pa > pb;
    });
    double second = FHunlap_snap_down(FHunlap_row_hi(r));
    bool moved = false;
    for (YINST *inst : right_tree) {
      if (inst->cls == FHKIND_RIGIDLY || inst->cls == FHKIND_HARDCELL) continue;
      const double w = width_of(inst, r);
      double hi = second;
      for (auto it = right_obstacles.rbegin(); it != right_obstacles.rend(); ++it)
        if (it->first <= second && hi > it->first) hi = FHunlap_snap_down(std::min(hi, it->first));
      place_low(inst, r, hi - w);
      second = hi - w;
      moved = true;
    }
    // The whole group moves by whole units until its lowest edge meets the packed part: end 40 and
    // edge 55.5 give -15, leaving the edge at 40.5. If no cell was laid, the lowest right obstacle
    // serves as the edge.
    const double shift = moved ? std::trunc(*out - second) : !right_obstacles.empty() ? std::trunc(*out - right_front) : 0;
    for (YINST *inst : right_tree) FHunlap_set_along(inst, r, FHunlap_along(inst, r) + shift);
  }

  // Done after the last shift, since the span is taken from the cell's final position.
  for (YINST *inst : double_height)
    FHunlap_block(info, row + 1, inst->x + FHunlap_inst_lo(inst, 1), inst->x + FHunlap_inst_hi(inst, 1));
  FHunlap_resort_row(info, row);
  upper = saved_hi;
  return result;
}

// Both the row and the one after it must exist, so the last row never qualifies. The range tests
// come first and keep barrayG from being read out of bounds.
int FHunlap_valid_double_height_row(YINST *, int row) {
  return row + 1 <= numRowsG && row >= 1 && (barrayG[row]->flags & YBLK_DOUBLE_HEIGHT) ? 1 : 0;
}

YINST *FHunlap_add_spacer(YRBTREE *tree, YMODEL *model, int row, int *count, double left, int fix_type) {
  const YBLOCK *r = barrayG[row];
  // Records may be larger than YINST, so the larger size is allocated and cleared.
  const long size = std::max<long>(Ystructure_get_record_sizes()->inst, sizeof(YINST));
  YINST *inst = static_cast<YINST *>(Ymalloc_blk(Ystructure_inst_pool(), size));
  memset(inst, 0, size);
  std::string name;
  // The counter advances even for a name already taken, so a caller passing the same counter
  // carries on after it, from S3:0 to S3:1.
  do {
    name = "S" + std::to_string(row) + ":" + std::to_string((*count)++);
  } while (Ystructure_inst_find(name.c_str()));
  inst->name = Ystrclone(name.c_str());
  inst->flags2 |= FHINST_SPACER;
  inst->model = model;
  double l = 0, b = 0, rr = 0, t = 0;
  Ystructure_model_bound(model, &l, &b, &rr, &t);
  // Half the width is taken in whole units: left edge 10 and width 7 give centre 13.
  const double along = left + static_cast<long>(rr - l) / 2;
  inst->x = FHunlap_vertical(r) ? r->cx : along;
  inst->y = FHunlap_vertical(r) ? along : r->cy;
  ICfixcons_rotations(inst);
  inst->row = row;
  inst->orient = static_cast<unsigned char>(r->orient & 5);
  ++Ystructure_inst_changesG;
  FHfixcons_orient(inst, row);
  // The location holds the centre along the row as an absolute value and the row number as a block
  // reference. The class is derived after the constraint is attached; without one it stays 0, a
  // free cell.
  if (fix_type) {
    YFIXCONS *fix = YCALLOC(1, YFIXCONS);
    fix->type = fix_type;
    fix->orient = inst->orient;
    YFIXLOC *loc = YCALLOC(1, YFIXLOC);
    loc->x1 = loc->cx1 = along;
    loc->y1 = loc->cy1 = row;
    loc->xref = loc->xref_copy = FHREF_ABSOLUTE;
    loc->yref = loc->yref_copy = FHREF_BLOCK;
    fix->locs = loc;
    inst->fixcons = fix;
    inst->cls = static_cast<short>(Ystructure_inst_class(inst));
  }
  if (tree) Yrbtree_insert(tree, inst);
  if (explicit_fd_treeG) Yrbtree_insert(explicit_fd_treeG, inst);
  if (inst_treeG) Yrbtree_insert(inst_treeG, inst);
  return inst;
}

// With spacer width 4, the cursor at 0 and a rigid cell starting at 10, spacers go at 0 and 4 and
// the last 2 units stay open.
void FHunlap_add_rigid_row_spacers(int row) {
  if (!row_treesG || row < 1 || row > numRowsG || !fd_modelsG || !fd_modelsG[row]) return;
  const YBLOCK *r = barrayG[row];
  YMODEL *model = fd_modelsG[row];
  double l = 0, b = 0, rr = 0, t = 0;
  Ystructure_model_bound(model, &l, &b, &rr, &t);
  const double w = rr - l;
  // A zero width would keep the fill loop below from ever advancing.
  if (!(w > 0)) return;
  double cursor = FHunlap_snap_up(r->left);
  int count = 0;
  std::vector<YINST *> spacers;
  for (YINST *inst : FHunlap_row_cells(row_treesG[row])) {
    const double lo = inst->x + FHunlap_inst_lo(inst, 1), hi = inst->x + FHunlap_inst_hi(inst, 1);
    if (inst->cls == FHKIND_RIGIDLY && lo >= r->left && hi <= r->right) {
      while (cursor + w <= lo + kEps) {
        // The null tree keeps the spacer out of the row tree for now; all of them are inserted
        // after the walk, followed by one resort.
        spacers.push_back(FHunlap_add_spacer(nullptr, model, row, &count, cursor, FHFIX_RIGIDLY));
        cursor += w;
      }
    }
    // The cursor follows every cell, rigid or not, so a gap before a movable cell stays unfilled.
    cursor = FHunlap_snap_up(hi);
  }
  for (YINST *s : spacers) Yrbtree_insert(row_treesG[row], s);
  Yrbtree_resort(row_treesG[row]);
}

// Does nothing unless bit 4 is set, the same bit that makes rigid cells obstacles in the row pass.
void FHunlap_add_rigid_spacers(int flags) {
  if (!(flags & 4)) return;
  for (int row = 1; row <= numRowsG; ++row) FHunlap_add_rigid_row_spacers(row);
}
