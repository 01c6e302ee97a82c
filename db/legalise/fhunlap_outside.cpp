// Legalisation's second chances: RIGID_NEIGHBORHOOD cells that ended up
// outside their neighbourhood are moved back into it, and in gate-array
// designs cells sticking out of their rows are moved into free row space.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fhfixcons.h"
#include "fhunlap.h"
#include "rows.h"
#include "structure.h"
#include "yhash.h"
#include "yinterval.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "ytile.h"

namespace {

// As a returned distance it also sorts a cell without a matching rectangle to the front of the
// farthest-first order in unlap_replace_neighbourhoods.
constexpr double kNone = 2251799813685248.0;  // 2^51: no rectangle
using Spans = std::vector<std::pair<double, double>>;

// The class is part of the test, so a cell frozen to FHKIND_RIGIDLY stops counting here until
// unlap_release_neighbourhoods gives its class back.
bool rigid_neighborhood(const YINST *inst) {
  return inst->cls == FHKIND_NEIGHBORHOOD && inst->fixcons && inst->fixcons->type == FHFIX_RIGID_NEIGHBORHOOD;
}

// The along-row range and row range of a set-up neighbourhood location.
void nei_ranges(const YFIXLOC *loc, bool vertical, double *lo, double *hi, double *first, double *last) {
  *lo = vertical ? loc->cy1 : loc->cx1, *hi = vertical ? loc->cy2 : loc->cx2;
  *first = vertical ? loc->cx1 : loc->cy1, *last = vertical ? loc->cx2 : loc->cy2;
}

// The distance of the instance's centre from one rectangle's along-row
// range (0 inside); false when the rectangle's rows do not hold the row.
bool rect_distance(YINST *inst, const YFIXLOC *loc, int row, double *d) {
  const YBLOCK *r = barrayG[row];
  // When super rows are in use the location's row range is compared with the row's super number,
  // otherwise with the plain row index.
  const int number = superRowsG > 0 ? r->super : row;
  double lo, hi, first, last;
  nei_ranges(loc, FHunlap_vertical(r), &lo, &hi, &first, &last);
  // Both ends of the row range belong to it. For an along-row range of 10 to 20, a centre at 7
  // gives 3, one at 24 gives 4 and one at 15 gives 0.
  if (number < first || number > last) return false;
  const double at = FHunlap_along(inst, r);
  *d = at < lo ? lo - at : at > hi ? at - hi : 0;
  return true;
}

// The distance of the nearest rectangle for the row farther than `limit`
// (with limit > 0), 2^51 for none.
double unlap_neighbourhood_distance(YINST *inst, int row, const YFIXLOC **node, double limit) {
  double best = kNone;
  for (const YFIXLOC *loc = inst->fixcons ? inst->fixcons->locs : nullptr; loc; loc = loc->next) {
    double d;
    // A limit of 0 switches the filter off. With a positive one, a rectangle exactly at the limit
    // is passed over too, so a caller can step outwards from one distance to the next.
    if (!rect_distance(inst, loc, row, &d) || (limit > 0 && !(d > limit))) continue;
    // On equal distances the earlier location in the list stays. The node is written only when
    // something is found, so a caller must set it beforehand.
    if (d < best) {
      best = d;
      if (node) *node = loc;
    }
  }
  return best;
}

// The instance's rectangles for the row, nearest first.
std::vector<const YFIXLOC *> rectangles_nearest_first(YINST *inst, int row) {
  std::vector<std::pair<double, const YFIXLOC *>> found;
  for (const YFIXLOC *loc = inst->fixcons ? inst->fixcons->locs : nullptr; loc; loc = loc->next) {
    double d;
    if (rect_distance(inst, loc, row, &d)) found.emplace_back(d, loc);
  }
  // The stable sort keeps the order of the constraint list among rectangles at the same distance,
  // which includes all those that already contain the centre.
  std::stable_sort(found.begin(), found.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
  std::vector<const YFIXLOC *> out;
  for (const auto &f : found) out.push_back(f.second);
  return out;
}

// One sweep over the sorted spans collects the gaps between them. Taken spans 2 to 4 and 3 to 6
// within 0 to 10 leave 0 to 2 and 6 to 10.
Spans span_complement(Spans taken, double lo, double hi) {
  std::sort(taken.begin(), taken.end());
  Spans out;
  double at = lo;
  for (const auto &s : taken) {
    if (s.first > at) out.emplace_back(at, std::min(s.first, hi));
    // The maximum keeps a short span nested in a longer one from pulling the sweep position back
    // and reporting taken space as free.
    at = std::max(at, s.second);
  }
  if (at < hi) out.emplace_back(at, hi);
  return out;
}

double span_lo(YINST *inst, const YBLOCK *r) { return FHunlap_along(inst, r) + FHunlap_rel_lo(inst, r); }
double span_hi(YINST *inst, const YBLOCK *r) { return FHunlap_along(inst, r) + FHunlap_rel_hi(inst, r); }

}  // namespace

// Called by FHunlap_a_row once the row is packed, so it judges the new positions. It only collects
// the offenders; they are moved later, when all rows are done.
void unlap_check_neighbourhoods(UNLAPINFO *info, int row) {
  for (YINST *inst : FHunlap_row_cells(info->trees[row])) {
    if (!rigid_neighborhood(inst)) continue;
    // The check takes the row number by pointer, so it gets a copy and the loop's row stays as it
    // is.
    int number = row;
    if (!FHfixcons_nei_area_invalid(inst, FHunlap_along(inst, barrayG[row]), &number)) continue;
    // The table is made for the first offender, so a null table means that no cell needs
    // replacing.
    if (!info->nei_table) info->nei_table = Yhash_init_pointer(4);
    Yhash_insert(info->nei_table, inst, inst);
  }
}

void unlap_replace_neighbourhoods(UNLAPINFO *info) {
  if (!info->nei_table) return;
  // Farthest first.
  std::vector<std::pair<double, YINST *>> heap;
  for (void *d = Yhash_enumerate(info->nei_table, 1); d; d = Yhash_enumerate(info->nei_table, 0)) {
    YINST *inst = static_cast<YINST *>(d);
    // A cell without a valid row has no tree to be taken from and is not queued. A limit of 0 asks
    // for the plain nearest distance.
    if (inst->row >= 1 && inst->row <= numRowsG) heap.emplace_back(unlap_neighbourhood_distance(inst, inst->row, nullptr, 0), inst);
  }
  std::stable_sort(heap.begin(), heap.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  // Blocked spans from the rigid cells; cells inside their neighbourhood
  // freeze for the rest of the run.
  std::vector<Spans> blocked(numRowsG + 1);
  for (int row = 1; row <= numRowsG; ++row) {
    const YBLOCK *r = barrayG[row];
    for (YINST *inst : FHunlap_row_cells(info->trees[row])) {
      // A rigid cell that is not in the table passed its check, so it is frozen where it stands
      // and its span becomes an obstacle for the cells still to be moved.
      if (rigid_neighborhood(inst) && !Yhash_find(info->nei_table, inst)) {
        inst->cls = FHKIND_RIGIDLY;
        // It joins the same table so that unlap_release_neighbourhoods restores its class. Cells
        // that were FHKIND_RIGIDLY beforehand are not added and therefore keep that class.
        Yhash_insert(info->nei_table, inst, inst);
      } else if (inst->cls != FHKIND_RIGIDLY) {
        continue;
      }
      // A queued cell is about to leave its place, so its present span must not block others.
      if (std::find_if(heap.begin(), heap.end(), [&](const auto &h) { return h.second == inst; }) != heap.end()) continue;
      blocked[row].emplace_back(span_lo(inst, r), span_hi(inst, r));
    }
  }
  // Computed anew on each call, so a cell just placed counts as an obstacle for the next one. The
  // range runs on past the row's end by 100 times its length, or by 100 for lengths below 1, so a
  // full row can still offer a place.
  auto free_spans = [&](int row) {
    const YBLOCK *r = barrayG[row];
    return span_complement(blocked[row], std::floor(FHunlap_row_lo(r)),
                           std::ceil(FHunlap_row_hi(r)) + 100 * std::max(1.0, r->length));
  };
  for (auto &[distance, inst] : heap) {
    const int own = inst->row;
    double l = 0, b = 0, rr = 0, t = 0;
    Ystructure_model_bound(inst->model, &l, &b, &rr, &t);
    bool placed = false;
    for (int step = 0; step <= 2 * numRowsG && !placed; ++step) {
      // Tries the cell's own row and then alternates outwards: steps 0, 1, 2, 3, 4 give own, own +
      // 1, own - 1, own + 2, own - 2. Going to twice the row count reaches the far end from any
      // starting row.
      const int row = own + (step % 2 ? (step + 1) / 2 : -(step / 2));
      // Skips instead of stopping, because the other side may still have rows.
      if (row < 1 || row > numRowsG) continue;
      const YBLOCK *r = barrayG[row];
      const double w = FHunlap_rel_hi(inst, r) - FHunlap_rel_lo(inst, r);
      const Spans frees = free_spans(row);
      for (const YFIXLOC *loc : rectangles_nearest_first(inst, row)) {
        double c, e, first, last;
        nei_ranges(loc, FHunlap_vertical(r), &c, &e, &first, &last);
        for (const auto &span : frees) {
          if (span.second - span.first < w) continue;
          // The centre must stay half a width away from both span ends and inside the rectangle. A
          // span of 0 to 100, a width of 10 and a rectangle of 40 to 200 allow centres from 40 to
          // 95.
          const double o = std::max(span.first + w / 2, c), tt = std::min(span.second - w / 2, e);
          if (tt < o) continue;
          const double at = FHunlap_along(inst, r);
          double centre = at;
          // A centre already in the allowed range stays; otherwise it moves to the nearer end, the
          // lower one on a tie.
          if (at < o || at > tt) centre = std::fabs(at - o) <= std::fabs(at - tt) ? o : tt;
          // The cell leaves its old row's tree while its row and position are still the old ones,
          // and enters the new tree only after they are all set.
          Yrbtree_deleteItem(info->trees[own], inst, nullptr);
          FHunlap_set_along(inst, r, centre);
          (FHunlap_vertical(r) ? inst->x : inst->y) = FHunlap_vertical(r) ? r->cx : r->cy;
          // Frozen for the second run over the rows. A cell for which no row has room keeps its
          // old row, position and class.
          inst->cls = FHKIND_RIGIDLY;
          inst->row = row;
          FHfixcons_orient(inst, row);
          blocked[row].emplace_back(span_lo(inst, r), span_hi(inst, r));
          Yrbtree_insert(info->trees[row], inst);
          placed = true;
          break;
        }
        if (placed) break;
      }
    }
  }
}

// Must come after the second run over the rows, which relies on the frozen classes. It resets each
// cell in the table, so only cells that had the neighbourhood class may be put there. Clearing the
// pointer lets a later check start a new table.
void unlap_release_neighbourhoods(UNLAPINFO *info) {
  if (!info->nei_table) return;
  for (void *d = Yhash_enumerate(info->nei_table, 1); d; d = Yhash_enumerate(info->nei_table, 0))
    static_cast<YINST *>(d)->cls = FHKIND_NEIGHBORHOOD;
  Yhash_free(info->nei_table, nullptr);
  info->nei_table = nullptr;
}

// ---- Gate-array repair of cells outside their rows ----
namespace {

// Only the addresses of these three matter: tiles point to one of them as their data and are
// compared by pointer. The characters themselves are not read.
char kFree, kTaken, kDouble;  // occupancy marks

YRECT widened(double l, double b, double r, double t) { return YRECT{FHunlap_whole_lo(l), FHunlap_whole_lo(b), FHunlap_whole_hi(r), FHunlap_whole_hi(t)}; }

// State of one repair run. The rows plane leads from a place to its YBLOCK, the space plane tells
// what is occupied, and the heap holds the cells still to be placed. Whoever places a cell in free
// space must also mark it in the space plane, or the next cell may land on top of it.
struct Repair {
  UNLAPINFO *info;
  YTILEPLANE *rows;
  YTILEPLANE *space;
  std::vector<std::pair<double, YINST *>> heap;  // widest first

  // Keyed on the width of the unturned model bounds, so wide cells choose first, while the long
  // free stretches are still open.
  void push(YINST *inst) {
    double l = 0, b = 0, r = 0, t = 0;
    Ystructure_model_bound(inst->model, &l, &b, &r, &t);
    heap.emplace_back(r - l, inst);
    std::push_heap(heap.begin(), heap.end(), [](const auto &a, const auto &c) { return a.first < c.first; });
  }
  // The heap must not be empty. The comparison has to match the one in push, otherwise the heap
  // order breaks.
  YINST *pop() {
    std::pop_heap(heap.begin(), heap.end(), [](const auto &a, const auto &c) { return a.first < c.first; });
    YINST *inst = heap.back().second;
    heap.pop_back();
    return inst;
  }
  // Marks the box at the instance's current position, so a move has to come first.
  void occupy(YINST *inst) {
    double l, b, r, t;
    Ystructure_inst_boundary(inst, &l, &b, &r, &t);
    YRECT box = widened(l, b, r, t);
    Ytile_add(space, &box, &kTaken);
  }
  // Every tile under the box must be free. A single-height cell is also refused on a kDouble band;
  // a double-height cell may cover both kinds.
  bool only_free(const YRECT &box, bool double_height) {
    YRECT area = box;
    for (YTILE *t = Ytile_enumerate(space, &area, nullptr); t; t = Ytile_enumerate(space, &area, t))
      if (t->data != &kFree && !(double_height && t->data == &kDouble)) return false;
    return true;
  }
};

bool spacer_or_feed(const YINST *inst) {
  return inst->model && (inst->model->type == YMODEL_SPACER || inst->model->type == YMODEL_FEED);
}

// Whether the cell may sit in the row at a centre.
bool unlap_row_allowed(YINST *inst, int row, double along) {
  // A class not listed here is refused for all rows. A fixed cell is accepted only in the row it
  // already has.
  switch (inst->cls) {
    case FHKIND_FREE: return true;
    case FHKIND_CLASS: return inst->classes && Ystructure_classset_has(inst->classes, barrayG[row]->cls);
    case FHKIND_NEIGHBORHOOD: {
      int number = row;
      return !FHfixcons_nei_area_invalid(inst, along, &number);
    }
    case FHKIND_FIXED: return inst->row == row;
  }
  return false;
}

double cross_centre(YINST *inst, int row) {
  const YBLOCK *r = barrayG[row];
  // A double-height cell is centred between its two rows: centres at 10 and 20 give 15. In the
  // last row there is no partner and the row's own centre is used.
  if (FHunlap_double_height(inst) && row + 1 <= numRowsG) return (r->cy + barrayG[row + 1]->cy) / 2;
  return r->cy;
}

void move_to_row(UNLAPINFO *info, YINST *inst, int row, double x, double y, const char *routine) {
  // A failed removal is reported but the move still goes on. Spacers and feeds may be absent from
  // the tree without a message.
  if (inst->row >= 1 && inst->row <= numRowsG && !Yrbtree_deleteItem(info->trees[inst->row], inst, nullptr) &&
      !spacer_or_feed(inst))
    Ymessage_print2(YMSG_ERROR, routine, "could not delete %s\n", inst->name ? inst->name : "");
  inst->x = x, inst->y = y;
  ++Ystructure_inst_changesG;
  inst->row = row;
  Yrbtree_insert(info->trees[row], inst);
  FHfixcons_orient(inst, row);
}

// A free place for the cell: its right edge at the right end of a free
// tile, nearest the tile's lower-left corner.
bool place_in_space(Repair &rep, YINST *inst) {
  // The extents are relative to the instance's position, x with 1 and y with 0, so adding x or y
  // to them gives the real edges.
  const double lo = FHunlap_inst_lo(inst, 1), hi = FHunlap_inst_hi(inst, 1);
  const double blo = FHunlap_inst_lo(inst, 0), bhi = FHunlap_inst_hi(inst, 0), w = hi - lo;
  const bool dh = FHunlap_double_height(inst);
  std::vector<std::pair<double, YRECT>> tiles;
  YRECT all{-YTILE_MAX, -YTILE_MAX, YTILE_MAX, YTILE_MAX};
  for (YTILE *t = Ytile_enumerate(rep.space, &all, nullptr); t; t = Ytile_enumerate(rep.space, &all, t)) {
    if (t->data != &kFree && t->data != &kDouble) continue;
    YRECT r;
    Ytile_rect(t, &r);
    tiles.emplace_back(r.x2 - r.x1, r);
  }
  std::stable_sort(tiles.begin(), tiles.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  bool found = false;
  double best = 0, bx = 0, by = 0;
  int brow = 0;
  for (const auto &[width, tile] : tiles) {
    // Tiles are sorted widest first, so from here on none can hold the cell.
    if (width < w) break;
    YRECT area = tile;
    for (YTILE *t = Ytile_enumerate(rep.rows, &area, nullptr); t; t = Ytile_enumerate(rep.rows, &area, t)) {
      if (!t->data) continue;
      const int row = static_cast<YBLOCK *>(t->data)->row;
      if (dh && !FHunlap_valid_double_height_row(inst, row)) continue;
      // The cell's right edge is put on the tile's right edge: a tile ending at 100 and a right
      // extent of 6 give x = 94.
      const double x = tile.x2 - hi, y = cross_centre(inst, row);
      // The tile only proposes a position. The whole box is tested again, since the cell may be
      // taller than the tile and reach into its neighbours.
      if (!rep.only_free(YRECT{x + lo, y + blo, x + hi, y + bhi}, dh) || !unlap_row_allowed(inst, row, x)) continue;
      const double cost = std::fabs(inst->x - tile.x1) + std::fabs(inst->y - tile.y1);
      // The strict comparison keeps the earlier candidate on equal cost, which comes from a tile
      // at least as wide.
      if (!found || cost < best) found = true, best = cost, bx = x, by = y, brow = row;
    }
  }
  if (!found) return false;
  move_to_row(rep.info, inst, brow, bx, by, "fix_cells_outside_blocks");
  rep.occupy(inst);
  return true;
}

// Makes room for a wide cell in a row by swapping it with a run of narrower
// movable cells, which go to the wide cell's old row; 0 on success.
int replace_wide_inst(Repair &rep, YINST *inst, int row) {
  const YBLOCK *r = barrayG[row];
  const double w = FHunlap_inst_hi(inst, 1) - FHunlap_inst_lo(inst, 1);
  std::vector<YINST *> cells = FHunlap_row_cells(rep.info->trees[row]);
  std::vector<YINST *> run;
  double run_right = 0;
  // Walks from the right end of the row and gathers neighbouring movable cells until their
  // stretch, gaps included, is wider than the wide cell.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    YINST *c = *it;
    const double cw = FHunlap_inst_hi(c, 1) - FHunlap_inst_lo(c, 1);
    // Accepting only strictly narrower cells stops two cells of equal width from displacing each
    // other in turn.
    const bool movable = c != inst && c->cls == FHKIND_FREE && cw < w &&
                         (!FHunlap_double_height(c) || FHunlap_valid_double_height_row(c, row));
    if (!movable) {
      // A cell that cannot move breaks the stretch, so gathering starts again to its left.
      run.clear();
      continue;
    }
    // Clipped to the row's right end, because the part of a cell beyond the row offers no usable
    // room.
    if (run.empty()) run_right = std::min(c->x + FHunlap_inst_hi(c, 1), r->right);
    run.push_back(c);
    const double left = c->x + FHunlap_inst_lo(c, 1);
    // Must be strictly wider. For a width of 12 and a right end of 100, left edges at 95 and 90
    // give 5 and 10, and only the third cell at 87 gives 13.
    if (run_right - left <= w) continue;
    // Found: the wide cell takes the run's place, the run its old row.
    const int old_row = inst->row;
    // The old left edge has to be read before the move overwrites the position; the run is laid
    // out from there.
    double cursor = inst->x + FHunlap_inst_lo(inst, 1);
    move_to_row(rep.info, inst, row, left - FHunlap_inst_lo(inst, 1), cross_centre(inst, row), "replace_wide_inst");
    if (old_row < 1 || old_row > numRowsG) {
      Ymessage_print2(YMSG_ERROR, "replace_wide_inst", "Problem replacing instance.\n");
      return 1;
    }
    // The run was gathered from right to left, so going through it backwards keeps the cells'
    // left-to-right order. They are set edge to edge.
    for (auto m = run.rbegin(); m != run.rend(); ++m) {
      YINST *c2 = *m;
      const double lo2 = FHunlap_inst_lo(c2, 1);
      move_to_row(rep.info, c2, old_row, cursor - lo2, cross_centre(c2, old_row), "replace_wide_inst");
      cursor += FHunlap_inst_hi(c2, 1) - lo2;
      // The displaced cells are only parked in the old row. Back in the heap, each gets its own
      // try at a free place.
      rep.push(c2);
    }
    return 0;
  }
  return 1;
}

bool sticks_out(UNLAPINFO *info, YINST *inst) {
  // The row is checked first because it indexes barrayG below. Classes below -4 are not judged.
  if (inst->row < 1 || inst->row > numRowsG || inst->cls < -4) return false;
  (void)info;
  double lo, hi;
  FHunlap_inst_pos(inst, inst->row, &lo, &hi);
  const YBLOCK *r = barrayG[inst->row];
  return lo < FHunlap_row_lo(r) - 0.00001 || hi > FHunlap_row_hi(r) + 0.00001;
}

}  // namespace

// Builds the space plane from the rows, the double-height bands and the cells that fit, then works
// off the heap of cells that stick out.
void fix_cells_outside_blocks(UNLAPINFO *info) {
  Repair rep{info, FHunlap_build_row_plane(info, nullptr), _Ytile_init(nullptr, 0, 0, 0), {}};
  for (int row = 1; row <= numRowsG; ++row) {
    const YBLOCK *r = barrayG[row];
    YRECT box = widened(r->left, r->bottom, r->right, r->top);
    Ytile_add(rep.space, &box, &kFree);
  }
  for (int row = 1; row < numRowsG; ++row) {
    const YBLOCK *r = barrayG[row], *n = barrayG[row + 1];
    // A band needs the flag on the lower-numbered row and the same orientation in both rows. It is
    // the area the two share: rows from 0 to 10 and 8 to 18 give 8 to 10, while rows that only
    // touch give none.
    if (!(r->flags & YBLK_DOUBLE_HEIGHT) || r->orient != n->orient) continue;
    const double l = std::max(r->left, n->left), rr = std::min(r->right, n->right);
    const double b = std::max(r->bottom, n->bottom), t = std::min(r->top, n->top);
    if (rr > l && t > b) {
      YRECT band = widened(l, b, rr, t);
      Ytile_add(rep.space, &band, &kDouble);
    }
  }
  std::vector<YINST *> spacers;
  for (int i = 1; i <= numinstsG && instarrayG; ++i) {
    YINST *inst = instarrayG[i];
    // Stops at the first gap or non-standard model, so standard cells have to stand at the front
    // of the array, which counts from 1.
    if (!inst || !FHfixcons_standard_kind(inst->model)) break;
    if (inst->model->name && !strcmp(inst->model->name, "~FHSPACER")) {
      // Spacers neither occupy space nor enter the heap; they take what is left at the end.
      spacers.push_back(inst);
      continue;
    }
    // A cell that sticks out is not marked, since it is going to be placed anew.
    if (inst->row >= 1 && inst->row <= numRowsG && !sticks_out(info, inst)) rep.occupy(inst);
  }
  for (int row = 1; row <= numRowsG; ++row)
    for (YINST *inst : FHunlap_row_cells(info->trees[row]))
      if (sticks_out(info, inst) && std::find(spacers.begin(), spacers.end(), inst) == spacers.end()) rep.push(inst);
  // Each cell gets up to three tries: a free place, a swap within its own row, then swaps in the
  // other permitted rows, nearest first. If all fail it stays where it is.
  while (!rep.heap.empty()) {
    YINST *inst = rep.pop();
    if (place_in_space(rep, inst)) continue;
    const int own = inst->row;
    if (own >= 1 && own <= numRowsG && !replace_wide_inst(rep, inst, own)) continue;
    std::vector<std::pair<double, int>> others;
    for (int row = 1; row <= numRowsG; ++row) {
      const YBLOCK *r = barrayG[row];
      // Permission is tested at the row's right end, where the search for a run begins.
      if (row != own && unlap_row_allowed(inst, row, r->right))
        others.emplace_back(std::fabs(inst->y - r->cy) + std::fabs(inst->x - r->right), row);
    }
    std::stable_sort(others.begin(), others.end());
    for (const auto &o : others)
      if (!replace_wide_inst(rep, inst, o.second)) break;
  }
  for (YINST *s : spacers) place_in_space(rep, s);
  Ytile_free(rep.space);
}
