// Row legalisation: the run over all rows, one row's worker, packing from
// the row's start (left_justify) or from its cells' weighted centre
// (compact), shared-boundary abutment, forbidden-zone shifts and the
// allow_space passes around blocked spans.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fhfixcons.h"
#include "fhunlap.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "yhash.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yrbtree.h"

namespace {

// Tolerance for comparing positions, so rounding noise counts neither as a move nor as sticking
// out of a row.
constexpr double kEps = 0.00001;

std::vector<YINST *> row_cells(UNLAPINFO *info, int row) { return FHunlap_row_cells(info->trees[row]); }

// Position and orientation before packing, kept so that FHunlap_a_row can tell whether the row
// really changed.
struct Snapshot {
  YINST *inst;
  double x, y;
  int orient;
};

// Recentres the cell across the row from its position box, rounded down to a whole number: edges
// at 3 and 8 give 5.
void set_cross(YINST *inst, const YBLOCK *row) {
  double x1, y1, x2, y2;
  Yposition_get(inst, &x1, &y1, &x2, &y2);
  if (FHunlap_vertical(row))
    inst->x = std::floor((x1 + x2) / 2);
  else
    inst->y = std::floor((y1 + y2) / 2);
  ++Ystructure_inst_changesG;
}

// Moves the instance (and the cursor) past spans of keepouts of other cells
// whose gap to its keepout falls in a forbidden zone.
void unlap_zone_shift(UNLAPINFO *info, YINST *inst, int row, double *cursor) {
  const YBLOCK *r = barrayG[row];
  const bool vertical = FHunlap_vertical(r);
  // The extra distance added beyond a forbidden zone, so the new gap lies past the zone's end and
  // not on it. Without a manufacturing grid it is 1.
  const double step = techG && techG->mgrid > 0 ? techG->mgrid : 1;
  double total = 0;
  for (int k = 0; k < info->num_zones; ++k) {
    TechZone *zone = info->zones[k];
    const int layer = techG && techG->layer_of_index ? techG->layer_of_index[zone->upper_index] : zone->upper_index;
    bool any = false;
    double lo = 0, hi = 0;
    for (YKEEPOUT *ko = inst->model ? inst->model->keepouts : nullptr; ko; ko = ko->next) {
      if (ko->layer != layer) continue;
      double l, b, rr, t;
      if (ko->flags & YKEEPOUT_POLYGON) {
        if (!ko->poly || ko->poly->count < 2) continue;
        // Polygon points count from 1 up to and including count.
        l = rr = ko->poly->x[1], b = t = ko->poly->y[1];
        for (int i = 2; i <= ko->poly->count; ++i) {
          l = std::min(l, ko->poly->x[i]), rr = std::max(rr, ko->poly->x[i]);
          b = std::min(b, ko->poly->y[i]), t = std::max(t, ko->poly->y[i]);
        }
      } else {
        if (!ko->rect) continue;
        l = ko->rect->x1, b = ko->rect->y1, rr = ko->rect->x2, t = ko->rect->y2;
      }
      Ytranslatef2(&l, &b, &rr, &t, inst->orient);
      // The keepout bounds belong to the model, so they are turned with the instance first and
      // then moved by its position along the row.
      const double a = (vertical ? b : l) + FHunlap_along(inst, r), e = (vertical ? t : rr) + FHunlap_along(inst, r);
      lo = any ? std::min(lo, a) : a;
      hi = any ? std::max(hi, e) : e;
      any = true;
    }
    if (!any) continue;
    auto &spans = info->zone_spans[k][row];
    for (bool again = true; again;) {
      again = false;
      for (const auto &s : spans) {
        // Spans farther away than the zone's largest distance cannot matter.
        if (s.first > hi + zone->max_upper || s.second < lo - zone->max_upper) continue;
        // Overlapping spans have gap 0. A span of 10 to 20 and a keepout of 23 to 30 have gap 3;
        // with a zone of 2 to 5 and a step of 1 the shift is 5 - 3 + 1 = 3, which makes the gap 6.
        const double gap = std::max(0.0, std::max(s.first, lo) - std::min(s.second, hi));
        double z1, z2;
        if (!Yinterval_intersects2(zone->zones, gap, gap, 1, 4, &z1, &z2)) continue;
        const double shift = z2 - gap + step;
        lo += shift, hi += shift, total += shift;
        // After a shift the search starts again from the first span, because the new position may
        // have a forbidden gap to a span already passed.
        again = true;
        break;
      }
    }
    // Recorded at the shifted place for the cells that follow in this row.
    spans.emplace_back(lo, hi);
  }
  if (total != 0) {
    FHunlap_set_along(inst, r, FHunlap_along(inst, r) + total);
    *cursor += total;
  }
}

// Finds the start at which the packed row keeps its cells' centre of gravity. Cells at 0 to 4 and
// 10 to 16 have a total width of 10 and a moment of 86, so the centre is 8.6 and the start 3.6,
// rounded down to 3 before snapping.
double unlap_compact_start(UNLAPINFO *info, int row) {
  const YBLOCK *r = barrayG[row];
  double total = 0, moment = 0;
  for (YINST *inst : row_cells(info, row)) {
    // Rigid cells add neither width nor moment.
    if (inst->cls == FHKIND_RIGIDLY) continue;
    double lo, hi;
    FHunlap_inst_pos(inst, row, &lo, &hi);
    total += hi - lo;
    moment += (hi - lo) * (lo + hi) / 2;
  }
  // A row with no width to pack starts at its lower end, which also avoids the division by zero.
  if (!(total > 0)) return FHunlap_row_lo(r);
  const double start = FHunlap_snap_up(std::floor(moment / total - total / 2));
  // A centre near the row's start must not pull the cells out in front of it.
  return std::max(start, FHunlap_row_lo(r));
}

// Places the cell with its lower edge at the cursor and moves the cursor past it.
void pack_cell(UNLAPINFO *info, YINST *inst, int row, double *cursor, int flags, bool snap) {
  const YBLOCK *r = barrayG[row];
  if (snap) *cursor = FHunlap_snap_up(*cursor);
  const double start = *cursor, lo = FHunlap_rel_lo(inst, r), hi = FHunlap_rel_hi(inst, r);
  // Subtracting the relative lower edge puts that edge on the cursor, wherever the instance's own
  // origin lies.
  FHunlap_set_along(inst, r, start - lo);
  // The shift moves cell and cursor together, so adding the width afterwards still ends at the
  // cell's upper edge.
  if (info->num_zones) unlap_zone_shift(info, inst, row, cursor);
  *cursor += hi - lo;
  if (flags & 0x8000) set_cross(inst, r);
  // The cell also covers the next row, so its span is blocked there. FHunlap goes through the rows
  // in ascending order, so the block is in place before that row's turn.
  if (FHunlap_double_height(inst) && row + 1 <= numRowsG) FHunlap_block(info, row + 1, start, *cursor);
}

// Flips bit 1 from cell to cell, so orientations run 0, 2, 0, 2 along a chain. A cell whose model
// is not shared ends the chain; a cell with a fixed orientation keeps it and sets the pattern for
// the next.
void alternate_orientations(const std::vector<YINST *> &cells) {
  const YINST *previous = nullptr;
  for (YINST *inst : cells) {
    if (!inst->model || !inst->model->shared) {
      previous = nullptr;
      continue;
    }
    const bool fixed = inst->fixcons && inst->fixcons->orient >= 0;
    if (previous && !fixed) inst->orient = static_cast<unsigned char>(previous->orient ^ 2);
    ++Ystructure_inst_changesG;
    previous = inst;
  }
}

int unlap_pack_row(UNLAPINFO *info, int row, double start, int flags) {
  const YBLOCK *r = barrayG[row];
  double cursor = start, out = 0;
  const double limit = FHunlap_gate_array() ? FHunlap_row_hi(r) : 1073741823.0;
  // If fixed placements were restored here the row is finished, and the 1 goes back to FHunlap as
  // its sign to preload the fixed cells.
  if (FHunlap_restore_fix_placement(info, row, flags, start, limit, &out)) return 1;
  std::vector<YINST *> cells = row_cells(info, row);
  // A macro filed in the row stays where it is.
  cells.erase(std::remove_if(cells.begin(), cells.end(), [](const YINST *i) { return i->cls == FHKIND_HARDCELL; }),
              cells.end());
  const bool vertical = FHunlap_vertical(r);
  // Rows without the shared flag need just one cursor, with each cell starting at the snapped end
  // of the one before.
  if (!(r->flags & FHROW_SHARED)) {
    for (YINST *inst : cells) pack_cell(info, inst, row, &cursor, flags, true);
    return 0;
  }
  if (FHunlap_modeG & FHUNLAP_SHARED) alternate_orientations(cells);
  // Two cursors: boundary is where the previous cell's outline ends, shared where its shared span
  // ends. They differ only after a cell whose span stops inside or outside its outline.
  double boundary = start, shared = start;
  YINST *previous = nullptr;
  for (YINST *inst : cells) {
    double slo, shi;
    if (vertical || !FHunlap_shared_span(inst, r, &slo, &shi)) {
      pack_cell(info, inst, row, &boundary, flags, !vertical);
      // This cell has no usable shared span, so both cursors meet again and the next cell abuts
      // outline to outline.
      shared = boundary;
      previous = inst;
      continue;
    }
    const double blo = FHunlap_rel_lo(inst, r), bhi = FHunlap_rel_hi(inst, r);
    double centre;
    // If either side has no distance between outline and shared span, the outlines abut. Otherwise
    // the shared spans do, so the outlines may overlap: with boundary 100, shared 98, blo -10 and
    // slo -8 the centre is 106 and the outline starts at 96.
    if (std::fabs(boundary - shared) < kEps || std::fabs(blo - slo) < kEps) {
      centre = boundary - blo;
    } else {
      // The second term keeps the outline from starting before the row does.
      centre = std::max(shared - slo, FHunlap_row_lo(r) - blo);
      inst->flags2 |= FHINST_SHARED_LOW;
      if (previous) previous->flags2 |= FHINST_SHARED_HIGH;
    }
    FHunlap_set_along(inst, r, centre);
    // Starts at 0 so that it receives only the shift, which is then added to the centre before
    // both cursors are derived from it.
    double moved = 0;
    if (info->num_zones) unlap_zone_shift(info, inst, row, &moved);
    centre += moved;
    if (flags & 0x8000) set_cross(inst, r);
    boundary = centre + bhi;
    shared = centre + shi;
    previous = inst;
  }
  return 0;
}

// allow_space: cells keep their places where free and move off blocked spans.
bool overlaps_blocked(YINTERVAL *set, double s, double e, double from, bool right, double *edge) {
  if (!set) return false;
  double lo, hi;
  // A 1 starts the enumeration and a 0 continues it. Spans lying wholly behind the cursor are
  // passed over, so a jump does not lead back there.
  for (void *d = Yinterval_intersects2(set, s, e, 1, 3, &lo, &hi); d; d = Yinterval_intersects2(set, s, e, 0, 3, &lo, &hi))
    if (right ? hi >= from : lo <= from) {
      *edge = right ? hi : lo;
      return true;
    }
  return false;
}

YINTERVAL *next_blocked(UNLAPINFO *info, int row) {
  return row + 1 <= info->rows && info->blocked ? info->blocked[row + 1] : nullptr;
}

void unlap_pass_right(UNLAPINFO *info, int row, YINTERVAL *blocked, int flags) {
  const YBLOCK *r = barrayG[row];
  double cursor = FHunlap_snap_up(r->left);
  for (YINST *inst : row_cells(info, row)) {
    // Hard cells stay put. With flag 4 the rigid cells do too; unlap_allow_space has then either
    // entered them as blocked spans or set them anew from their constraints.
    if (inst->cls == FHKIND_HARDCELL || ((flags & 4) && inst->cls == FHKIND_RIGIDLY)) continue;
    const double lo = FHunlap_inst_lo(inst, 1), w = FHunlap_inst_hi(inst, 1) - lo;
    // The cell keeps its place if that is free and moves right only as far as the previous cell
    // demands.
    double s = FHunlap_snap_up(std::max(inst->x + lo, cursor)), edge;
    YINTERVAL *above = FHunlap_double_height(inst) ? next_blocked(info, row) : nullptr;
    // Each jump goes to the snapped far edge of the blocking span and tests again, in both rows
    // for a double-height cell, until neither objects.
    while (overlaps_blocked(blocked, s, s + w, cursor, true, &edge) || overlaps_blocked(above, s, s + w, cursor, true, &edge))
      s = FHunlap_snap_up(edge);
    inst->x = s - lo;
    ++Ystructure_inst_changesG;
    cursor = FHunlap_snap_up(s + w);
  }
}

// Mirror of unlap_pass_right: takes the cells from the right, tracks right edges and moves them
// left only.
void unlap_pass_left(UNLAPINFO *info, int row, YINTERVAL *blocked, int flags) {
  const YBLOCK *r = barrayG[row];
  double cursor = FHunlap_snap_down(r->right);
  std::vector<YINST *> cells = row_cells(info, row);
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    YINST *inst = *it;
    if (inst->cls == FHKIND_HARDCELL || ((flags & 4) && inst->cls == FHKIND_RIGIDLY)) continue;
    const double lo = FHunlap_inst_lo(inst, 1), w = FHunlap_inst_hi(inst, 1) - lo;
    double e = FHunlap_snap_down(std::min(inst->x + lo + w, cursor)), edge;
    YINTERVAL *above = FHunlap_double_height(inst) ? next_blocked(info, row) : nullptr;
    while (overlaps_blocked(blocked, e - w, e, cursor, false, &edge) || overlaps_blocked(above, e - w, e, cursor, false, &edge))
      e = FHunlap_snap_down(edge);
    inst->x = e - w - lo;
    ++Ystructure_inst_changesG;
    cursor = FHunlap_snap_down(e - w);
  }
}

int unlap_allow_space(UNLAPINFO *info, int row, int flags) {
  const YBLOCK *r = barrayG[row];
  // A working copy, so the row's own blocked set stays as it is until the final positions are
  // known.
  YINTERVAL *work = Yinterval_init(nullptr, nullptr);
  for (const auto &s : FHunlap_spans(info->blocked ? info->blocked[row] : nullptr))
    Yinterval_insert2(work, s.first, s.second, FHunlap_span_mark());
  bool rigid = false, resort = false;
  for (YINST *inst : row_cells(info, row)) {
    if (inst->cls != FHKIND_RIGIDLY) continue;
    rigid = true;
    if (!(flags & 4)) continue;
    // Rigid cells are either resolved again from their locations, after which the tree needs
    // sorting, or kept as obstacles at their present place.
    if ((FHunlap_modeG & FHUNLAP_RERESOLVE_RIGID) && inst->fixcons) {
      FHfixcons_init(inst, inst->fixcons->locs);
      resort = true;
    } else {
      Yinterval_insert2(work, inst->x + FHunlap_inst_lo(inst, 1), inst->x + FHunlap_inst_hi(inst, 1), FHunlap_span_mark());
    }
  }
  if (resort) FHunlap_resort_row(info, row);
  YINTERVAL *blocked = Yinterval_compact(work);
  Yinterval_free(work, nullptr, nullptr);
  // The passes write positions directly, so the row's tree has to be sorted again before it is
  // read in order.
  auto pass = [&](bool right) {
    (right ? unlap_pass_right : unlap_pass_left)(info, row, blocked, flags);
    FHunlap_resort_row(info, row);
  };
  // One pass each way, and the last one decides which end may overflow. With direction set the
  // last pass goes right and may run past the right end, so one more pass left follows; otherwise
  // the left end is tested and the cells go right.
  pass(!info->direction);
  pass(info->direction);
  std::vector<YINST *> cells = row_cells(info, row);
  if (cells.empty()) {
    Ymessage_print2(YMSG_ERROR, "unlap_allow_space", "Logic error - empty row tree.\n");
    Yinterval_free(blocked, nullptr, nullptr);
    return 0;
  }
  YINST *last = cells.back(), *first = cells.front();
  if (info->direction && last->x + FHunlap_inst_hi(last, 1) > r->right)
    pass(false);
  else if (first->x + FHunlap_inst_lo(first, 1) < r->left)
    pass(true);
  for (YINST *inst : row_cells(info, row))
    if (FHunlap_double_height(inst))
      FHunlap_block(info, row + 1, inst->x + FHunlap_inst_lo(inst, 1), inst->x + FHunlap_inst_hi(inst, 1));
  // The row's set is replaced by the merged spans, which now include the rigid cells entered
  // above.
  YINTERVAL *own = FHunlap_blocked(info, row);
  Yinterval_empty(own, nullptr, nullptr);
  for (const auto &s : FHunlap_spans(blocked)) Yinterval_insert2(own, s.first, s.second, FHunlap_span_mark());
  Yinterval_free(blocked, nullptr, nullptr);
  return rigid ? 1 : 0;
}

}  // namespace

// Copies the spans out, so a caller may change interval sets while going through them. A null set
// gives an empty list.
std::vector<std::pair<double, double>> FHunlap_spans(YINTERVAL *set) {
  std::vector<std::pair<double, double>> out;
  double lo, hi;
  for (void *d = set ? Yinterval_enumerate2(set, 1, &lo, &hi) : nullptr; d; d = Yinterval_enumerate2(set, 0, &lo, &hi))
    out.emplace_back(lo, hi);
  return out;
}

int unlap_cells_outside(UNLAPINFO *info, int row) {
  const YBLOCK *r = barrayG[row];
  for (YINST *inst : row_cells(info, row)) {
    if (inst->cls < -4) continue;
    double lo, hi;
    FHunlap_inst_pos(inst, row, &lo, &hi);
    if (lo < FHunlap_row_lo(r) - kEps || hi > FHunlap_row_hi(r) + kEps) return 1;
  }
  return 0;
}

int FHunlap_a_row(UNLAPINFO *info, int row, int flags) {
  if ((FHunlap_modeG & FHUNLAP_NOTHING) && (FHunlap_modeG & FHUNLAP_OFF)) return 0;
  std::vector<Snapshot> snapshot;
  // Once one row has set FHUNLAP_CHANGED the answer is known, and later rows skip the copying.
  const bool snap = (flags & 0x800) && !(FHunlap_modeG & FHUNLAP_CHANGED);
  if (snap)
    for (YINST *inst : row_cells(info, row)) snapshot.push_back({inst, inst->x, inst->y, inst->orient});
  int result = 0;
  const YBLOCK *r = barrayG[row];
  // If several mode bits are set, left-justify wins over compact and compact over allow_space.
  // With none of them the cells are not moved here.
  if (FHunlap_modeG & FHUNLAP_LEFT_JUSTIFY)
    result = unlap_pack_row(info, row, FHunlap_row_lo(r), flags);
  else if (FHunlap_modeG & FHUNLAP_COMPACT)
    result = unlap_pack_row(info, row, unlap_compact_start(info, row), flags);
  else if (FHunlap_modeG & FHUNLAP_ALLOW_SPACE)
    result = unlap_allow_space(info, row, flags);
  // Has to follow the packing, because it judges the cells at their new positions.
  if (info->neighborhood) unlap_check_neighbourhoods(info, row);
  for (const Snapshot &s : snapshot)
    if (std::fabs(s.inst->x - s.x) >= kEps || std::fabs(s.inst->y - s.y) >= kEps || s.inst->orient != s.orient)
      FHunlap_modeG |= FHUNLAP_CHANGED;
  return result;
}

int FHunlap(int flags) {
  if (numRowsG <= 0 || !barrayG) return 0;
  FHunlap_free_row_trees();
  UNLAPINFO *info = FHunlap_build_row_trees(flags);
  // Stops once the row trees are built, before any row is packed.
  if ((FHunlap_modeG & FHUNLAP_SITE_ROWS) || (flags & 0x400)) {
    FHunlap_free_info(info);
    return 0;
  }
  if (flags & 0x2000) Yposition_reference();
  int result = 0;
  bool outside = false;
  auto all_rows = [&](bool empty_too) {
    for (int row = 1; row <= numRowsG; ++row) {
      if (!empty_too && !num_in_rowG[row]) continue;
      if (FHunlap_a_row(info, row, flags)) {
        result = 1;
        if (!(flags & 1)) preload_for_fixed_cells();
      }
      // Only noted here. The repair moves cells between rows, so it waits until all rows are done.
      if (FHunlap_gate_array() && unlap_cells_outside(info, row)) outside = true;
    }
  };
  all_rows(false);
  if (info->nei_table && Yhash_get_size(info->nei_table) > 0) {
    unlap_replace_neighbourhoods(info);
    // The second run includes rows that num_in_rowG counts as empty, because a replaced cell may
    // have moved into one and the replacement does not update that count.
    all_rows(true);
    unlap_release_neighbourhoods(info);
  }
  if (FHunlap_gate_array() && outside) fix_cells_outside_blocks(info);
  // Drops the rows' reference marks unless flag 0x4000 asks to keep them.
  if (!(flags & 0x4000))
    for (int row = 1; row <= numRowsG; ++row) barrayG[row]->flags &= ~YBLK_REFERENCE_VALID;
  FHunlap_free_info(info);
  return result;
}
