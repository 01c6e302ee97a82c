// Row positions of instances.
#include "yposition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "def.h"
#include "rules.h"
#include "structure.h"
#include "ymessage.h"
#include "yrbtree.h"
#include "yrow.h"
#include "ytile.h"

namespace {

constexpr int kNoCheckClass = -9;
constexpr int kHardcellClass = -8;
constexpr int kLowEdgeShared = 0x10;
constexpr int kHighEdgeShared = 0x20;
// Standard, feed, spacer, antenna and programmable cells follow the row.
constexpr int kRowCellTypes = 0x40;

// Slack allowed beyond the row's edges before place_on_rails clamps a cell; set through
// Yposition_tolerance.
double toleranceS = 0;

int is_spacer(const YINST *inst) {
  return inst->model && inst->model->name && std::strcmp(inst->model->name, "~FHSPACER") == 0;
}

int is_exception(const YINST *inst) {
  return inst->name && std::strncmp(inst->name, "FHEXCEPT", 8) == 0;
}

// Instances for which position ignores the row altogether and returns the plain instance boundary.
int keeps_own_boundary(const YINST *inst) {
  return inst->cls == kNoCheckClass || inst->cls == kHardcellClass || is_spacer(inst);
}

bool mirrored(const YBLOCK *row) { return row->flags & YBLK_MIRROR_GIVEN; }
bool vertical(const YBLOCK *row) { return row->orient & YBLK_VERTICAL; }
// Low and high mean across the row: bottom and top for a horizontal row, left and right for a
// vertical one. Code using these two works for both directions.
double low_edge(const YBLOCK *row) { return vertical(row) ? row->left : row->bottom; }
double high_edge(const YBLOCK *row) { return vertical(row) ? row->right : row->top; }
int align_layer(const YBLOCK *row) { return static_cast<int>(row->flags >> YBLK_LAYER_SHIFT); }
// Replaces the alignment bits and keeps the rest of the flags, which also hold the layer, mirror
// and reference bits.
void set_code(YBLOCK *row, unsigned code) { row->flags = (row->flags & ~YBLK_ALIGN_MASK) | code; }

// Precedence is exception instance, then the model's own code, then the row's. Row codes are
// returned unconverted and place_across switches on the YALIGN names, so both sets of constants
// must keep matching values.
int effective_code(const YINST *inst, const YBLOCK *row) {
  if (is_exception(inst)) return YALIGN_CENTER;
  if (int own = inst->model->align & 0xf) return own;
  int code = (int)(row->flags & YBLK_ALIGN_MASK);
  int valid = row->flags & YBLK_REFERENCE_VALID;
  // Without a computed reference line these rows centre their cells.
  if (code == YBLK_ALIGN_SUPPLY_PINS && !valid) return YALIGN_CENTER;
  // An offset row with its own pedestal needs no computed line, because reference_of falls back to
  // the pedestal offset.
  if (code == YBLK_ALIGN_OFFSET && !valid && !(row->flags & YBLK_PEDESTAL)) return YALIGN_CENTER;
  return code;
}

// Row `index`, merged with the next one for a double-height instance.
const YBLOCK *merged_row(int index, int double_height, YBLOCK *merged) {
  // Rows count from 1 and the last one has no successor, so it is returned unmerged. The result
  // may point into the caller's merged buffer, which must live as long as the result is used. Rows
  // 0..10 and 10..20 give 0..20, with flags and reference taken from the first.
  const YBLOCK *row = barrayG[index];
  if (!double_height || index == numRowsG) return row;
  const YBLOCK *next = barrayG[index + 1];
  *merged = *row;
  merged->left = std::min(row->left, next->left);
  merged->bottom = std::min(row->bottom, next->bottom);
  merged->right = std::max(row->right, next->right);
  merged->top = std::max(row->top, next->top);
  return merged;
}

// The row the instance follows across, or null when it follows none.
const YBLOCK *row_of(const YINST *inst, YBLOCK *merged) {
  // The range check also turns away the negative row words that read_placement stores for pads.
  int type = inst->model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL);
  if (type > kRowCellTypes || inst->row < 1 || inst->row > numRowsG || !barrayG) return nullptr;
  return merged_row(inst->row, inst->double_height, merged);
}

// The model's rails across the row: t the bottom of the upper rail, u the
// top of the lower one, and the inner gap and outer span between them.
struct Rails {
  double t, u, inner, outer;
};

bool rails_of(YMODEL *model, const YBLOCK *row, Rails *rails) {
  YRECT r[2];
  YBLOCK copy = *row;
  // The pin search takes a non-const row, so it gets a copy. It fills r[0] with power and r[1]
  // with ground.
  if (Yposition_find_power_pins(model, r, align_layer(row), &copy)) return false;
  bool v = vertical(row);
  auto lo = [v](const YRECT &q) { return v ? q.x1 : q.y1; };
  auto hi = [v](const YRECT &q) { return v ? q.x2 : q.y2; };
  // Either supply may be the upper one. With power at 90..100 and ground at 0..10, power is upper,
  // t is 90, u is 10, the inner gap 80 and the outer span 100.
  bool power_up = !(lo(r[0]) < hi(r[1]));
  const YRECT &upper = power_up ? r[0] : r[1], &lower = power_up ? r[1] : r[0];
  rails->t = lo(upper);
  rails->u = hi(lower);
  rails->inner = rails->t - rails->u;
  rails->outer = hi(upper) - lo(lower);
  return true;
}

// The lower rail's top once both rails are centred on the row's rail gap.
double aligned_rail(const Rails &r, double gap, const YBLOCK *row) {
  // With t 90, u 10 and a row gap of 84, half the difference is -2, so the result is 8. In a
  // mirrored row the upper rail's bottom edge turns into the lower rail's top at -90, and the
  // result is -92.
  return mirrored(row) ? (r.t - r.u - gap) / 2 - r.t : r.u + (r.t - r.u - gap) / 2;
}

double reference_of(const YBLOCK *row) {
  if (!(row->flags & YBLK_REFERENCE_VALID) && (row->flags & YBLK_PEDESTAL)) return row->pedestal_offset;
  return row->reference;
}

// Supply-pin alignment: the lower rail on the reference line, clamped to
// the row; false when the model has no rails.
bool place_on_rails(YINST *inst, const YBLOCK *row, double *lo, double *hi, int shared) {
  Rails rails;
  if (!rails_of(inst->model, row, &rails)) {
    if (Ywarnctrl("*/Yposition_get")) {
      Ymessage_print2(YMSG_WARNING, "Yposition_get", "Could not find power/gnd ports for:%s\n", inst->model->name);
      Ymessage_print2(YMSG_WARNING, nullptr, "Block alignment defaults to BLOCK_CENTER.\n");
    }
    return false;
  }
  double low = low_edge(row), high = high_edge(row), h = *hi - *lo;
  // b is the cell's low edge relative to its origin, the frame the rails are measured in. With b
  // -50, an aligned rail of -42 and a reference of 58, the rail lies 8 above the low edge, so y1
  // is 50.
  double b = *lo - (vertical(row) ? inst->x : inst->y);
  double y1 = reference_of(row) - (aligned_rail(rails, row->rail_gap, row) - b), y2;
  bool clamped = false;
  if (y1 < low - toleranceS) {
    y1 = low;
    clamped = true;
  }
  y2 = y1 + h;
  if (y2 > high + toleranceS) {
    y2 = high;
    y1 = high - h;
    clamped = true;
  }
  // Checked again because clamping to the high edge can push a cell taller than the row below its
  // low edge. A cell of 120 in a row 0..100 goes to -20 and then back to 0, overhanging at the
  // top.
  if (y1 < low - toleranceS) {
    y1 = low;
    y2 = low + h;
    clamped = true;
  }
  // The shared variant clamps in the same way but gives no message.
  if (clamped && !shared && Ywarnctrl("*/Yposition_get/adjust"))
    Ymessage_print2(YMSG_WARNING, "Yposition_get", "Could not align instance:%s within bounds of row:%d\n",
                    inst->name ? inst->name : "", row->row);
  *lo = y1;
  *hi = y2;
  return true;
}

// Places [*lo, *hi] (the extent across the row) by the alignment code.
void place_across(YINST *inst, const YBLOCK *row, double *lo, double *hi, int shared) {
  // The extent across the row is kept in every case: the cases choose the low edge and the high
  // edge follows from it, except on rails, where both are already set.
  double low = low_edge(row), high = high_edge(row);
  double h = *hi - *lo;
  switch (effective_code(inst, row)) {
    case YALIGN_BOTTOM:
      *lo = low;
      break;
    case YALIGN_TOP:
      *lo = high - h;
      break;
    case YALIGN_OFFSET:
      // The offset runs from the reference line to the cell's near edge, downwards in a mirrored
      // row. With reference 100, offset 5 and height 20 the cell spans 105..125, or 75..95 when
      // mirrored. A model without an offset is centred.
      if (inst->model->offset_given) {
        double r = reference_of(row), o = inst->model->offset;
        *lo = mirrored(row) ? r - o - h : r + o;
        break;
      }
      *lo = low + (high - low - h) / 2;
      break;
    case YALIGN_SUPPLY:
      // On failure the extent has not been changed, so centring can still use it.
      if (place_on_rails(inst, row, lo, hi, shared)) return;
      *lo = low + (high - low - h) / 2;
      break;
    default:
      *lo = low + (high - low - h) / 2;
      break;
  }
  *hi = *lo + h;
}

// Starts from the instance boundary, replaces flagged edges along the row when shared is set, and
// lets place_across settle the other direction. Without an instance or model the outputs are not
// written, so callers must not read them then.
void position(YINST *inst, double *x1, double *y1, double *x2, double *y2, int shared) {
  if (!inst || !inst->model) return;
  // Fixed NOCHECK/HARDCELL cells and spacers keep their own extent.
  Ystructure_inst_boundary(inst, x1, y1, x2, y2);
  YBLOCK merged;
  const YBLOCK *row = keeps_own_boundary(inst) ? nullptr : row_of(inst, &merged);
  int v = row && vertical(row);
  // An instance that follows no row is treated like one in a horizontal row, so its shared edges
  // apply to x.
  double *along_lo = v ? y1 : x1, *along_hi = v ? y2 : x2;
  if (shared && (inst->edge_flags & (kLowEdgeShared | kHighEdgeShared))) {
    double s[4];
    Ystructure_inst_shared_boundary(inst, &s[0], &s[1], &s[2], &s[3]);
    if (inst->edge_flags & kLowEdgeShared) *along_lo = v ? s[1] : s[0];
    if (inst->edge_flags & kHighEdgeShared) *along_hi = v ? s[3] : s[2];
  }
  if (!row) return;
  if (v)
    place_across(inst, row, x1, x2, shared);
  else
    place_across(inst, row, y1, y2, shared);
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
    // An occupied tile extends the current run and an empty one ends it. Tiles at 90..100 and
    // 80..90 give lengths 10 and then 20, yet the rail reported is the run's topmost tile, not the
    // whole run.
    if (t->data) {
      if (!first) {
        first = t;
        run_top = t->rt->y;
      }
      if (run_top - t->y > *best) {
        *best = run_top - t->y;
        *rail = first;
      }
    } else {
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
  // Reads the first rectangle unconditionally, so the list must not be empty; the caller comes
  // here with two or more.
  double low = rects[0].y1, high = rects[0].y2;
  YTILEPLANE *plane = _Ytile_init(nullptr, 0, 0, 0);
  // Serves as a non-null marker: probe_line tests whether a tile has data, not what the data
  // holds.
  static int occupied = 1;
  for (YRECT q : rects) {
    low = std::min(low, q.y1);
    high = std::max(high, q.y2);
    Ytile_add(plane, &q, &occupied);
  }
  // One unit of margin lets the walk begin above all the rectangles and run past the lowest.
  low -= 1;
  high += 1;
  double best = 0;
  YTILE *found = nullptr;
  // Both probes share best, so the right edge replaces the left edge's rail only with a strictly
  // longer run; a tie stays with the left.
  probe_line(plane, l + inset, low, high, 1, &best, &found);
  probe_line(plane, r - inset, low, high, 0, &best, &found);
  // The found tile belongs to the plane, so its rectangle has to be copied out before the plane is
  // freed.
  if (found) Ytile_rect_orient(plane, found, rail);
  Ytile_free(plane);
  return found != nullptr;
}

}  // namespace

// result[0] receives the power rectangle and result[1] the ground one. A return of 1 means at
// least one is missing, and that entry must not be relied on. A layer of 0 or less sets no layer
// filter.
int Yposition_find_power_pins(YMODEL *model, YRECT result[2], int layer, YBLOCK *row) {
  if (!model) return 1;
  std::vector<YRECT> supply[2];
  ICRECTS *buf = ICrects_init(0, &layer);
  if (layer > 0) ICrects_filter_func(buf, other_layer);
  for (YMPIN *pin = model->pins; pin; pin = pin->next) {
    int type = pin->type & 0xf;
    if (type != YPIN_POWER && type != YPIN_GROUND) continue;
    for (YPORT *port = pin->ports; port; port = port->next) {
      // Emptied for each port, since the loop below copies the whole buffer and would otherwise
      // collect earlier ports again.
      ICrects_empty(buf);
      ICrects_port(buf, port, 0, 0, 0, 0);
      for (int i = 1; i <= buf->count; i++) {
        const ICRECT *q = buf->rects[i];
        supply[type == YPIN_GROUND].push_back({q->x1, q->y1, q->x2, q->y2});
      }
    }
  }
  ICrects_free(buf);
  int missing = 0;
  for (int s = 0; s < 2; s++) {
    // A lone rectangle is the rail itself; the tile search runs when there are several to choose
    // from.
    if (supply[s].size() == 1)
      result[s] = supply[s][0];
    else if (supply[s].empty() || !rail_search(model, row, supply[s], &result[s]))
      missing = 1;
  }
  return missing;
}

// ---- Feed models ----

int row_takes(const YMODEL *m, const YBLOCK *row) {
  // A model without a legal set fits any row. The row's alternative class, when present, is tested
  // instead of its plain class.
  if (!m->legal) return 1;
  if (row->altclass) return Yblk_match(m->legal->bits, row->altclass);
  return Ystructure_classset_has(m->legal, row->cls);
}

// Returns the first fitting feed whose height equals the row's, truncated to an integer, or else
// the nearest. For a row of 10, feeds of 8 and 14 differ by 2 and 4, so 8 wins; on equal
// differences the first in tree order stays. Null means no feed fits.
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
      // A pin with too few ports sets the abort flag but leaves the model a candidate, whereas a
      // model without feed pins is passed over.
      if (ports < 2) {
        Ymessage_print2(YMSG_ERROR, "Yposition_find_feed", "Feed:%s has less than two ports\n",
                        m->name);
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

// Differs from Yposition_get in taking the flagged edges along the row from the shared boundary.
void Yposition_get_shared(YINST *inst, double *x1, double *y1, double *x2, double *y2) {
  position(inst, x1, y1, x2, y2, 1);
}

// A negative value queries the tolerance without changing it.
double Yposition_tolerance(double value) {
  if (value >= 0) toleranceS = value;
  return toleranceS;
}

// ---- Reference lines ----

YRBTREE **row_treesG = nullptr;

namespace {

// An instance that takes part in its row's reference line.
bool counts_for_reference(const YINST *inst) {
  return inst && inst->model && !keeps_own_boundary(inst) && !is_exception(inst);
}

// Changes the row's own code, so later placements centre its cells and Yposition_reference passes
// the row by until the code is set again.
void fall_back_to_centre(YBLOCK *row) {
  set_code(row, YBLK_ALIGN_CENTER);
  row->reference = 0;
}

// The line the lower rails of a supply-pin row lie on, from the tallest of
// its cells, in the order of the row's tree.
void supply_reference(int index) {
  YBLOCK *row = barrayG[index];
  YINST *tallest = nullptr, *gap_inst = nullptr, *span_inst = nullptr;
  Rails tall{};
  double gap = 0, span = 0;
  YTREEBOX *cursor = nullptr;
  while (YINST *inst = static_cast<YINST *>(Yrbtree_enumerateRE(row_treesG[index], &cursor))) {
    if (!counts_for_reference(inst)) continue;
    int own = inst->model->align & 0xf;
    // Zero means the model follows the row. A cell with any other alignment of its own is not
    // placed on the rails, so it has no say in the line.
    if (own != 0 && own != YALIGN_SUPPLY) continue;
    Rails r;
    if (!rails_of(inst->model, row, &r)) {
      if (Ywarnctrl("*/find_yref")) {
        Ymessage_print2(YMSG_WARNING, "find_yref", "Could not find power/gnd ports for:%s\n", inst->model->name);
        Ymessage_print2(YMSG_WARNING, nullptr, "Instance:%s model:%s will be aligned to BLOCK_CENTER.\n",
                        inst->name ? inst->name : "", inst->model->name);
      }
      continue;
    }
    // Three cells are tracked separately: the tallest fixes the line, the widest inner gap becomes
    // the row's gap, and the narrowest outer span serves the check below. Strict comparisons keep
    // the first in tree order on ties.
    if (!tallest || inst->model->row_height > tallest->model->row_height) {
      tallest = inst;
      tall = r;
    }
    if (!gap_inst || r.inner > gap) {
      gap = r.inner;
      gap_inst = inst;
    }
    if (!span_inst || r.outer < span) {
      span = r.outer;
      span_inst = inst;
    }
  }
  if (!tallest) {
    Ymessage_print2(YMSG_WARNING, "find_ref", "No cells in row:%d\n", index);
    fall_back_to_centre(row);
    return;
  }
  // A span of 70 in one cell against a gap of 80 in another means the first cell's rails would fit
  // wholly inside the second's gap, so no common line can join them.
  if (span < gap) {
    Ymessage_print2(YMSG_ERROR, "find_yref", "There is an inconsistency with power supply pins in row:%d.", index);
    Ymessage_print2(YMSG_ERROR, nullptr, "Perhaps there is a conflict with insts : %s and %s",
                    gap_inst->name ? gap_inst->name : "", span_inst->name ? span_inst->name : "");
    Ymessage_print2(YMSG_ERROR, nullptr, "Block alignment set to BLOCK_CENTER.\n");
    fall_back_to_centre(row);
    return;
  }
  YBLOCK merged;
  const YBLOCK *own_row = merged_row(index, tallest->double_height, &merged);
  double l, b, r, t;
  Ystructure_inst_boundary(tallest, &l, &b, &r, &t);
  bool v = vertical(row);
  double height = v ? r - l : t - b;
  double base = v ? l - tallest->x : b - tallest->y;
  double low = low_edge(own_row), high = high_edge(own_row);
  // place_on_rails reads this gap back through aligned_rail, so it must be the same value the
  // reference is computed with.
  row->rail_gap = gap;
  // Chosen so that place_on_rails puts the tallest cell in the middle of its row. For a row
  // 0..110, height 100, base -50 and aligned rail -42 the line is 5 - 42 + 50 = 13; subtracting
  // the rail's 8 again gives a low edge of 5.
  row->reference = low + (high - low - height) / 2 + aligned_rail(tall, gap, row) - base;
  row->flags |= YBLK_REFERENCE_VALID;
}

// The line offsets of an offset row count from: the row's own offset, or
// the smallest model offset of its cells.
void offset_reference(int index) {
  YBLOCK *row = barrayG[index];
  if (row->flags & YBLK_PEDESTAL) {
    row->reference = row->pedestal_offset;
    row->flags |= YBLK_REFERENCE_VALID;
    return;
  }
  double smallest = 2251799813685248.0;  // 2^51
  bool found = false;
  YTREEBOX *cursor = nullptr;
  while (YINST *inst = static_cast<YINST *>(Yrbtree_enumerateRE(row_treesG[index], &cursor))) {
    if (!inst || !inst->model || is_spacer(inst) || is_exception(inst) || !inst->model->offset_given) continue;
    smallest = std::min(smallest, inst->model->offset);
    found = true;
  }
  if (!found) {
    Ymessage_print2(YMSG_ERROR, "find_max_offset", "No cells with offsets in row:%d\n", index);
    set_code(row, YBLK_ALIGN_CENTER);
    return;
  }
  row->flags |= YBLK_REFERENCE_VALID;
  // Puts the cell with the smallest offset exactly on the row's edge. With low edge 100 and
  // offsets 3 and 5 the line is 97 and the cells start at 100 and 102. Mirrored, with high edge
  // 200, the line is 203 and they end at 200 and 198.
  row->reference = mirrored(row) ? high_edge(row) + smallest : low_edge(row) - smallest;
}

}  // namespace

// Stores the line in each row that needs one, from the cells in that row's tree. Yposition_get
// reads the stored values and does not recompute them, so this has to run after the trees are
// filled and again when their cells change. Rows with other alignment codes need no line.
void Yposition_reference() {
  if (!row_treesG || !barrayG) return;
  for (int i = 1; i <= numRowsG; i++) {
    if (!barrayG[i] || !row_treesG[i]) continue;
    switch (barrayG[i]->flags & YBLK_ALIGN_MASK) {
      case YBLK_ALIGN_SUPPLY_PINS: supply_reference(i); break;
      case YBLK_ALIGN_OFFSET: offset_reference(i); break;
    }
  }
}
