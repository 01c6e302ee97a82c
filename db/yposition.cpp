// Row positions of instances.
#include "yposition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ymessage.h"
#include "yrbtree.h"
#include "yrect_extract.h"
#include "yrow.h"
#include "ytechno.h"
#include "ytile.h"
#include "ystructure_net.h"

namespace {

// This and the next are values of an instance's cls that exempt it from row alignment, through
// keeps_own_boundary.
constexpr int kNoCheckClass = -9;
constexpr int kHardcellClass = -8;
constexpr unsigned kReferenceValid = 0x10;  // in the row's alignment word
// Bits of edge_flags. Each one lets the shared boundary replace one end of the extent along the
// row.
constexpr int kLowEdgeShared = 0x10;
constexpr int kHighEdgeShared = 0x20;
// Standard, feed, spacer, antenna and programmable cells follow the row.
constexpr int kRowCellTypes = 0x40;

// The last non-negative value passed to Yposition_tolerance, 0 before that.
double toleranceS = 0;

int is_spacer(const YINST *inst) {
  return inst->model && inst->model->name && std::strcmp(inst->model->name, "~FHSPACER") == 0;
}

// Only the first eight characters are compared, so any name beginning with them matches.
int is_exception(const YINST *inst) {
  return inst->name && std::strncmp(inst->name, "FHEXCEPT", 8) == 0;
}

int keeps_own_boundary(const YINST *inst) {
  return inst->cls == kNoCheckClass || inst->cls == kHardcellClass || is_spacer(inst);
}

// The first rule that applies decides: an exception name, then the model's own code, then the
// row's. The model must not be null here; position has tested it.
int effective_code(const YINST *inst, const YBLOCK *row) {
  if (is_exception(inst)) return YALIGN_CENTER;
  // A zero nibble means that the model states no alignment and leaves it to the row.
  if (int own = inst->model->align & 0xf) return own;
  int code = (int)(row->flags & YBLK_ALIGN_MASK);
  int valid = row->flags & kReferenceValid;
  // Without a computed reference line these rows centre their cells.
  if (code == YBLK_ALIGN_SUPPLY_PINS && !valid) return YALIGN_CENTER;
  if (code == YBLK_ALIGN_OFFSET && !valid) return YALIGN_CENTER;
  return code;
}

// The row the instance follows across, merged with the next one for a
// double-height instance; null when the instance follows no row.
const YBLOCK *row_of(const YINST *inst, YBLOCK *merged) {
  // The group and virtual bits are masked off first, since with them set the number would exceed
  // kRowCellTypes whatever the base type is.
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  if (type > kRowCellTypes || inst->row < 1 || inst->row > numRowsG || !barrayG) return nullptr;
  const YBLOCK *row = barrayG[inst->row];
  // The last row has no next one to merge with, so a double-height instance there is placed in
  // that row alone.
  if (!inst->double_height || inst->row == numRowsG) return row;
  const YBLOCK *next = barrayG[inst->row + 1];
  *merged = *row;
  // Only the box grows; orientation and flags stay those of the instance's own row. Rows from 0 to
  // 10 and 10 to 20 merge to 0 to 20, whichever of them lies lower.
  merged->left = std::min(row->left, next->left);
  merged->bottom = std::min(row->bottom, next->bottom);
  merged->right = std::max(row->right, next->right);
  merged->top = std::max(row->top, next->top);
  return merged;
}

// Places [*lo, *hi] (the extent across the row) by the alignment code.
void place_across(const YINST *inst, const YBLOCK *row, double *lo, double *hi) {
  int vertical = row->orient & YBLK_VERTICAL;
  double low = vertical ? row->left : row->bottom;
  double high = vertical ? row->right : row->top;
  // The size is kept and only the place changes. In a row from 100 to 140 an extent of 30 becomes
  // 100 to 130 at the bottom, 110 to 140 at the top and 105 to 135 when centred.
  double h = *hi - *lo;
  switch (effective_code(inst, row)) {
    case YALIGN_BOTTOM:
      *lo = low;
      break;
    case YALIGN_TOP:
      *lo = high - h;
      break;
    default:
      // Offset and supply-pin rows reach here only without a reference.
      *lo = low + (high - low - h) / 2;
      break;
  }
  *hi = *lo + h;
}

// Shared body of the two public getters. On a null instance or model it returns with the four
// outputs unwritten, so the caller must not count on them then.
void position(YINST *inst, double *x1, double *y1, double *x2, double *y2, int shared) {
  if (!inst || !inst->model) return;
  // Fixed NOCHECK/HARDCELL cells and spacers keep their own extent.
  Ystructure_inst_boundary(inst, x1, y1, x2, y2);
  // Declared here because row_of may return a pointer to it, which place_across still reads at the
  // end.
  YBLOCK merged;
  const YBLOCK *row = keeps_own_boundary(inst) ? nullptr : row_of(inst, &merged);
  int vertical = row && (row->orient & YBLK_VERTICAL);
  // Along the row is y for a vertical row and x otherwise, also when there is no row.
  double *along_lo = vertical ? y1 : x1, *along_hi = vertical ? y2 : x2;
  // Each flagged end is replaced on its own; an unflagged end keeps the value from the instance's
  // boundary. The extent across the row is not touched by this step.
  if (shared && (inst->edge_flags & (kLowEdgeShared | kHighEdgeShared))) {
    double s[4];
    Ystructure_inst_shared_boundary(inst, &s[0], &s[1], &s[2], &s[3]);
    if (inst->edge_flags & kLowEdgeShared) *along_lo = vertical ? s[1] : s[0];
    if (inst->edge_flags & kHighEdgeShared) *along_hi = vertical ? s[3] : s[2];
  }
  if (!row) return;
  if (vertical)
    place_across(inst, row, x1, x2);
  else
    place_across(inst, row, y1, y2);
}

// ---- Rails ----

int other_layer(ICRECTS_SHAPE *, int layer, void *wanted) {
  return layer != *static_cast<int *>(wanted);
}

// The longest run of occupied tiles along the vertical line at x, walking
// down on the given side; *best grows only for a strictly longer run.
void probe_line(YTILEPLANE *plane, double x, double low, double high, int right_side,
                double *best, YTILE **rail) {
  YTILE *t = Ytile_find(plane, x, high);
  YTILE *first = nullptr;
  double run_top = 0;
  while (t) {
    if (t->data) {
      // The run is remembered by its topmost tile, and that tile is what *rail receives. Stacked
      // occupied tiles from 20 to 10 and 10 to 4 count as one run of 16.
      if (!first) {
        first = t;
        run_top = t->rt->y;
      }
      if (run_top - t->y > *best) {
        *best = run_top - t->y;
        *rail = first;
      }
    } else {
      // A gap ends the run, so the next occupied tile starts a new one with its own top.
      first = nullptr;
    }
    t = right_side ? Ytile_walk_down_on_right_of_vert_line(t, x, low)
                   : Ytile_walk_down_on_left_of_vert_line(t, x, low);
  }
}

double model_width(YMODEL *m) {
  double l, b, r, t;
  Ystructure_model_bound(m, &l, &b, &r, &t);
  return r - l;
}

// Several rectangles of one supply: the longest vertical run just inside
// either edge of the model's extent decides.
int rail_search(YMODEL *model, YBLOCK *row, const std::vector<YRECT> &rects, YRECT *rail) {
  double l, b, r, t;
  Ystructure_model_bound(model, &l, &b, &r, &t);
  if (model->feed_flags & (4 | 8)) {
    if (YMODEL *feed = row ? Yposition_find_feed(row) : nullptr) {
      double w = model_width(feed);
      if (model->feed_flags & 4) l -= w;
      if (model->feed_flags & 8) r -= w;
    }
  }
  // Without a grid the probe still has to lie inside the edge: one unit.
  double inset = techG && techG->mgrid > 0 ? techG->mgrid : 1;
  // The first element exists because the caller comes here only with two or more rectangles.
  double low = rects[0].y1, high = rects[0].y2;
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  // Only its address matters: probe_line asks no more than whether a tile's data is null.
  static int occupied = 1;
  for (YRECT q : rects) {
    low = std::min(low, q.y1);
    high = std::max(high, q.y2);
    Ytile_add(plane, &q, &occupied);
  }
  // Widened so that the walk starts above the topmost rectangle and ends below the lowest:
  // rectangles from 0 to 50 are probed from 51 down to -1.
  low -= 1;
  high += 1;
  double best = 0;
  YTILE *found = nullptr;
  // Both probes share best, so the right edge wins only with a strictly longer run and a tie goes
  // to the left.
  probe_line(plane, l + inset, low, high, 1, &best, &found);
  probe_line(plane, r - inset, low, high, 0, &best, &found);
  // found points into the plane, so the rectangle has to be taken before the plane is freed.
  if (found) Ytile_rect_orient(plane, found, rail);
  Ytile_free(plane);
  return found != nullptr;
}

}  // namespace

// Fills result[0] with the power rail and result[1] with the ground rail. Returns 0 when both were
// found and 1 otherwise; the entry of a supply not found is left as it was.
int Yposition_find_power_pins(YMODEL *model, YRECT result[2], int layer, YBLOCK *row) {
  if (!model) return 1;
  std::vector<YRECT> supply[2];
  ICRECTS *buf = ICrects_init(0, &layer);
  // A layer of 0 or less sets no filter.
  if (layer > 0) ICrects_filter_func(buf, other_layer);
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    int type = pin->type & 0xf;
    if (type != YPIN_POWER && type != YPIN_GROUND) continue;
    for (YPORT *port = pin->ports; port; port = port->next) {
      ICrects_empty(buf);
      ICrects_port(buf, port, 0, 0, 0, 0);
      for (int i = 1; i <= buf->count; i++) {
        const ICRECT *q = buf->rects[i];
        // The comparison serves as the index: 0 for power, 1 for ground.
        supply[type == YPIN_GROUND].push_back({q->x1, q->y1, q->x2, q->y2});
      }
    }
  }
  ICrects_free(buf);
  int missing = 0;
  for (int s = 0; s < 2; s++) {
    // A single rectangle is the rail as it stands; only several need the search.
    if (supply[s].size() == 1)
      result[s] = supply[s][0];
    else if (supply[s].empty() || !rail_search(model, row, supply[s], &result[s]))
      missing = 1;
  }
  return missing;
}

// ---- Feed models ----

int row_takes(const YMODEL *m, const YBLOCK *row) {
  // A model without a set of legal classes fits every row. Otherwise the row's altclass, when it
  // has one, is tested in place of its cls.
  if (!m->legal) return 1;
  if (row->altclass) return Yblk_match(m->legal->bits, row->altclass);
  return Ystructure_classset_has(m->legal, row->cls);
}

// Returns the first fitting feed of exactly the row's height, cut to an integer, or else the
// nearest in height. For a row of 40, feeds of 36 and 44 tie and the one met first stays.
YMODEL *Yposition_find_feed(YBLOCK *row) {
  if (!row || !model_treeG) return nullptr;
  int height = (int)row->height;
  YMODEL *best = nullptr;
  int best_diff = 0;
  YTREEBOX *cursor = nullptr;
  while (YMODEL *m = static_cast<YMODEL *>(Yrbtree_enumerateRE(model_treeG, &cursor))) {
    if (m->type != YMODEL_FEED || std::strcmp(m->name, "IC_OTC") == 0) continue;
    int feeds = 0;
    for (YMPIN *pin = m->pins; pin; pin = pin->next) {
      if ((pin->type & 0xf) != YPIN_FEED) continue;
      feeds++;
      int ports = 0;
      for (YPORT *p = pin->ports; p; p = p->next) ports++;
      if (ports < 2) {
        Ymessage_print2(YMSG_ERROR, "Yposition_find_feed", "Feed:%s has less than two ports\n",
                        m->name);
        // The abort flag is raised but the walk goes on, and this model can still be chosen.
        Ystructure_abortG = 1;
      }
    }
    if (!feeds) {
      Ymessage_print2(YMSG_ERROR, "Yposition_find_feed", "No feed pins for feedthru model:%s\n",
                      m->name);
      continue;
    }
    if (!row_takes(m, row)) continue;
    if (m->row_height == height) return m;
    int diff = std::abs(m->row_height - height);
    if (!best || diff < best_diff) {
      best = m;
      best_diff = diff;
    }
  }
  return best;
}

void Yposition_get(YINST *inst, double *x1, double *y1, double *x2, double *y2) {
  position(inst, x1, y1, x2, y2, 0);
}

void Yposition_get_shared(YINST *inst, double *x1, double *y1, double *x2, double *y2) {
  position(inst, x1, y1, x2, y2, 1);
}

// A negative value only asks: it changes nothing and returns the tolerance in force.
double Yposition_tolerance(double value) {
  if (value >= 0) toleranceS = value;
  return toleranceS;
}
