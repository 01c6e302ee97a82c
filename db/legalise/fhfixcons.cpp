// Fixed-placement constraints: origin adjustment, positions of pads and
// macros against the core and of standard cells against the rows, the
// neighbourhoods, the fixes of instances inside hierarchical models, the
// allowed orientations of an instance and re-mapping after rows change.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "fhfixcons.h"
#include "pads.h"
#include "rows.h"
#include "rules.h"
#include "structure.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

int checking_modeG = 0;

int low(unsigned char b) { return b & 0xf; }
int high(unsigned char b) { return (b >> 4) & 0xf; }

// The centre of a cell for a value naming the point given by the origin code.
// Width, height and foreign origin are swapped for orientations 4 to 7.
double adjust(const YMODEL *model, int orient, double value, int origin, int horizontal,
              const char *routine) {
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(const_cast<YMODEL *>(model), &l, &b, &r, &t);
  double w = r - l, h = t - b;
  double fx = model ? model->foreign_x : 0, fy = model ? model->foreign_y : 0;
  if (orient >= 4) {
    std::swap(w, h);
    std::swap(fx, fy);
  }
  if (horizontal) {
    switch (origin) {
      case FHORIGIN_CENTER:
        return value;
      case FHORIGIN_LEFT:
        return value + w / 2;
      case FHORIGIN_RIGHT:
        return value - w / 2;
      case FHORIGIN_FOREIGN:
        if (orient == 2 || orient == 3 || orient == 4 || orient == 6) return value - w - fx + w / 2;
        return value + fx + w / 2;
    }
  } else {
    switch (origin) {
      case FHORIGIN_CENTER:
        return value;
      case FHORIGIN_BOTTOM:
        return value + h / 2;
      case FHORIGIN_TOP:
        return value - h / 2;
      case FHORIGIN_FOREIGN:
        if (orient == 1 || orient == 3 || orient == 4 || orient == 7) return value - h - fy + h / 2;
        return value + fy + h / 2;
    }
  }
  Ymessage_print2(YMSG_ERROR, routine, "Bogus origin.\n");
  return value;
}

// A coordinate from its reference against the core; false for a reference
// that does not apply to the axis.  BLOCK is left to the caller.
bool from_core(int ref, double value, bool horizontal, double *out) {
  const double left = SAcoreG[0], right = SAcoreG[1], bottom = SAcoreG[2], top = SAcoreG[3];
  switch (ref) {
    case FHREF_ABSOLUTE:
      *out = value;
      return true;
    case FHREF_LEFT:
      *out = left + value;
      return horizontal;
    case FHREF_RIGHT:
      *out = right - value;
      return horizontal;
    case FHREF_BOTTOM:
      *out = bottom + value;
      return !horizontal;
    case FHREF_TOP:
      *out = top - value;
      return !horizontal;
  }
  return false;
}

void free_fix(YFIXCONS *fix) {
  for (YFIXLOC *loc = fix->locs, *next; loc; loc = next) {
    next = loc->next;
    YFREE(loc);
  }
  YFREE(fix);
}

bool is_neighborhood(const YFIXCONS *fix) {
  return fix->type == FHFIX_NEIGHBORHOOD || fix->type == FHFIX_RIGID_NEIGHBORHOOD;
}

}  // namespace

namespace {

int fixed_warningsG = 0;  // out-of-row warnings of this run

void abort_build(const char *format, const char *name) {
  Ymessage_print2(YMSG_ERROR, "FHfixcons_init", format, name);
  Ystructure_abortG = 1;
}

// Rows are resolved from the working values and origin codes, which the
// row updates rewrite; the given ones stay for the writers.
int work_xorigin(const YFIXLOC *loc) { return loc->xorigin_copy & 0xf; }
int work_yorigin(const YFIXLOC *loc) { return loc->yorigin_copy & 0x7; }

void abort_out_of_range(const char *name, int n, int rows) {
  Ymessage_print2(YMSG_ERROR, "FHfixcons_init", "block assigned to instance <%s>\n", name);
  Ymessage_print2(YMSG_ERROR, "FHfixcons_init", "   (block %d) is out of range as specified in\n", n);
  Ymessage_print2(YMSG_ERROR, "FHfixcons_init", "   the constraint file - (# rows = %d)\n", rows);
  Ystructure_abortG = 1;
}

bool valid_row(int row) { return row >= 1 && row <= numRowsG && barrayG && barrayG[row]; }
bool vertical_row(const YBLOCK *row) { return (row->orient & YBLK_VERTICAL) != 0; }

// Places the instance as its fix type says; false for a type that has no
// place here.
bool place_by_type(YINST *inst, int type, double x, double y) {
  switch (type) {
    case FHFIX_NONE:
    case FHFIX_VALID_ORIENTS:
      return true;
    case FHFIX_FIXED:
    case FHFIX_INITIALLY:
    case FHFIX_RIGIDLY:
    case FHFIX_APPROXIMATELY:
    case FHFIX_NOCHECK:
      Ystructure_inst_place(inst, Yscale_to_int(x), Yscale_to_int(y), inst->orient);
      return true;
  }
  Ymessage_print2(YMSG_ERROR, "FHfixcons_init", "Should never get to this point.\n");
  return false;
}

// A fixed position outside its row is reported, up to a limit per run.
void check_in_row(YINST *inst, int type) {
  if (!checking_modeG || numRowsG <= 0 || type == FHFIX_INITIALLY || !valid_row(inst->row)) return;
  const YBLOCK *row = barrayG[inst->row];
  if (inst->x >= row->left && inst->x <= row->right) return;
  if (fixed_warningsG >= 100) return;
  if (++fixed_warningsG == 100) {
    Ymessage_print2(YMSG_WARNING, "FHfixcons_init", "Too many fixed warnings. Now silent.\n");
    return;
  }
  char x[64], l[64], r[64];
  Yscale_out_string(x, inst->x, 0);
  Yscale_out_string(l, row->left, 0);
  Yscale_out_string(r, row->right, 0);
  Ymessage_print2(YMSG_WARNING, "FHfixcons_init", "initial position at x = %s assigned to inst %s \n", x,
                  inst->name);
  Ymessage_print2(YMSG_WARNING, "FHfixcons_init", "\t\tis outside its block %d (%s, %s)\n", inst->row, l, r);
}

// The cell's orientation in its row: one fit for the row, unless the
// constraint only says where the cell starts and gives its orientation (a
// placement read back, say a cell flipped or turned against its row's
// orientation), which it keeps.
void orient_for_row(YINST *inst, int row) {
  const YFIXCONS *fix = inst->fixcons;
  if (fix->type == FHFIX_INITIALLY && fix->orient >= 0 && fix->orient <= 7) return;
  FHfixcons_orient(inst, row);
}

// A location that names a row: the row gives the cross coordinate, the other
// reference the position along it.
void block_init(YINST *inst, YFIXLOC *loc, const char *name) {
  const int xref = low(loc->xref), yref = low(loc->yref);
  if (numRowsG <= 0) return abort_build("Fixed block reference for instance:%s but no rows defined\n", name);
  if (xref == FHREF_BLOCK && yref == FHREF_BLOCK)
    return abort_build("Both x and y directions are referenced as blocks for inst:%s\n", name);
  const bool horizontal = yref == FHREF_BLOCK;  // the row's direction
  const int n = static_cast<int>(horizontal ? loc->cy1 : loc->cx1);
  if (!valid_row(n)) return abort_out_of_range(name, n, numRowsG);
  const YBLOCK *row = barrayG[n];
  if (horizontal == vertical_row(row)) {
    Ymessage_print2(YMSG_ERROR, "FHfixcons_init",
                    horizontal ? "row:%d assigned to instance <%s> is vertical not horizontal.\n"
                               : "row:%d assigned to instance <%s> is horizontal not vertical.\n",
                    n, name);
    Ystructure_abortG = 1;
    return;
  }
  inst->row = n;
  orient_for_row(inst, n);
  const int ref = horizontal ? xref : yref;
  const double value = horizontal ? loc->cx1 : loc->cy1;
  const double lo = horizontal ? row->left : row->bottom, hi = horizontal ? row->right : row->top;
  double along;
  if (ref == FHREF_ABSOLUTE)
    along = value;
  else if (ref == (horizontal ? FHREF_LEFT : FHREF_BOTTOM))
    along = lo + value;
  else if (ref == (horizontal ? FHREF_RIGHT : FHREF_TOP))
    along = hi - value;
  else
    return abort_build(horizontal ? "Invalid reference direction for core instance %s in horz row.\n"
                                  : "Invalid reference direction for core instance %s in vertical row\n",
                       name);
  along = std::trunc(
      FHfixcons_adjust(loc, inst, along, horizontal ? work_xorigin(loc) : work_yorigin(loc), horizontal));
  const double x = horizontal ? along : row->cx, y = horizontal ? row->cy : along;
  if (place_by_type(inst, inst->fixcons->type, x, y)) check_in_row(inst, inst->fixcons->type);
}

// An absolute point: the row containing it becomes the instance's row and,
// unless the fix is only initial, the point moves onto the row's centre line.
void point_init(YINST *inst, YFIXLOC *loc, const char *name) {
  YFIXCONS *fix = inst->fixcons;
  if (low(loc->xref) != FHREF_ABSOLUTE || low(loc->yref) != FHREF_ABSOLUTE)
    return abort_build("Unknown or unsupported fixed constraint for instance:%s\n", name);
  double x = std::trunc(FHfixcons_adjust(loc, inst, loc->cx1, work_xorigin(loc), 1));
  double y = std::trunc(FHfixcons_adjust(loc, inst, loc->cy1, work_yorigin(loc), 0));
  if (fix->type == FHFIX_NOCHECK || fix->type == FHFIX_HARDCELL) {
    Ystructure_inst_place(inst, Yscale_to_int(x), Yscale_to_int(y), inst->orient);
    if (fix->type == FHFIX_HARDCELL) return;
  }
  const int n = numRowsG > 0 && barrayG ? Yblk_find_row(x, y, 1) : 0;
  if (!n && checking_modeG == 2) {
    if (Ywarnctrl("ICfixcons_init"))
      Ymessage_print2(fix->type == FHFIX_INITIALLY ? YMSG_WARNING : YMSG_ERROR, "FHfixcons_init",
                      "instance:%s fixed position does not map to a defined row.\n", name);
    return;
  }
  inst->row = n;
  orient_for_row(inst, n);
  if (n && fix->type != FHFIX_INITIALLY) {
    const YBLOCK *row = barrayG[n];
    const bool vertical = vertical_row(row);
    double &cross = vertical ? x : y;
    const double centre = vertical ? row->cx : row->cy;
    if (cross != centre) {
      if (checking_modeG) {
        char from[64], to[64];
        Yscale_out_string(from, cross, 0);
        Yscale_out_string(to, centre, 0);
        Ymessage_print2(YMSG_WARNING, "FHfixcons_init", "Fix y location of core instance %s is modified from %s to %s.\n",
                        name, from, to);
        Ymessage_print2(YMSG_WARNING, "FHfixcons_init", "\t\tbecause it is not aligned to block %d\n", n);
      }
      cross = centre;
    }
    // The working copy now names the centre itself.
    if (vertical) {
      loc->cx1 = centre;
      loc->xorigin_copy &= 0xf0;
    } else {
      loc->cy1 = centre;
      loc->yorigin_copy &= 0xf8;
    }
  }
  // NOCHECK was placed at its given point above: the row gives it only its
  // row and orientation.
  if (fix->type == FHFIX_NOCHECK || place_by_type(inst, fix->type, x, y)) check_in_row(inst, fix->type);
}

// ---- Neighbourhoods of standard cells ----
// Once set up, a neighbourhood location holds its x range in cx1..cx2 and
// its row range (super rows when the constraint uses them) in cy1..cy2.

// The rows behind a row number of a neighbourhood.
std::vector<int> rows_of(int number, bool super) {
  std::vector<int> out;
  if (!super) {
    if (valid_row(number)) out.push_back(number);
    return out;
  }
  if (number < 1 || number > superRowsG || !sarrayG) return out;
  for (int i = 0; i < sarrayG[number].count; ++i) out.push_back(sarrayG[number].rows[i]->row);
  return out;
}

int row_number(int row, bool super) { return super ? barrayG[row]->super : row; }

// The row number for an absolute corner: the row containing it, else the
// row whose centre line is nearest on the corner's inner side, preferring
// rows that span the corner's x.  0 when there is none.
int corner_row(double x, double y, bool lower, bool super) {
  if (int r = Yblk_find_row(x, y, 1)) return row_number(r, super);
  int spanning = 0, any = 0;
  double d_spanning = 0, d_any = 0;
  for (int r = 1; r <= numRowsG; ++r) {
    const YBLOCK *b = barrayG[r];
    const double d = lower ? b->cy - y : y - b->cy;
    if (d < 0) continue;
    if (!any || d < d_any) any = r, d_any = d;
    if (b->left <= x && x <= b->right && (!spanning || d < d_spanning)) spanning = r, d_spanning = d;
  }
  const int r = spanning ? spanning : any;
  return r ? row_number(r, super) : 0;
}

void report_rect(const char *format, const YFIXLOC *loc, const char *name) {
  char t[4][64];
  Ymessage_print2(YMSG_WARNING, "neighborhood_fix_init", format, Yscale_out_string(t[0], loc->x1, 0),
                  Yscale_out_string(t[1], loc->y1, 0), Yscale_out_string(t[2], loc->x2, 0),
                  Yscale_out_string(t[3], loc->y2, 0), name);
}

// Resolves every location of the constraint into an x range and a row
// range; drops the rectangles that cannot hold the cell.  False when the
// build was aborted.
bool neighborhood_fix_init(YINST *inst, const char *name) {
  YFIXCONS *fix = inst->fixcons;
  const bool super = superRowsG > 0;
  double l = 0, b = 0, r = 0, t = 0;
  Ystructure_model_bound(inst->model, &l, &b, &r, &t);
  const double cell_width = inst->orient >= 4 ? t - b : r - l;
  for (YFIXLOC **link = &fix->locs; *link;) {
    YFIXLOC *loc = *link;
    double x[2], row[2];
    bool ignored = false;
    for (int c = 0; c < 2; ++c) {
      const int xref = c == 0 ? low(loc->xref) : high(loc->xref);
      const int yref = c == 0 ? low(loc->yref) : high(loc->yref);
      const double xv = c == 0 ? loc->x1 : loc->x2, yv = c == 0 ? loc->y1 : loc->y2;
      const int xorigin = c == 0 ? low(loc->xorigin) : high(loc->xorigin);
      const int yorigin = (loc->yorigin_copy >> (3 * c)) & 0x7;
      double y = 0;
      if (xref == FHREF_BLOCK || !from_core(xref, xv, true, &x[c]) ||
          (yref != FHREF_BLOCK && !from_core(yref, yv, false, &y))) {
        abort_build("Invalid reference direction for core instance %s\n", name);
        return false;
      }
      x[c] = FHfixcons_adjust(loc, inst, x[c], xorigin, 1);
      if (yref == FHREF_BLOCK) {
        const int n = static_cast<int>(yv), limit = super ? superRowsG : numRowsG;
        if (n < 1 || n > limit) {
          abort_out_of_range(name, n, limit);
          return false;
        }
        row[c] = n;
      } else {
        y = FHfixcons_adjust(loc, inst, y, yorigin, 0);
        row[c] = corner_row(x[c], y, c == 0, super);
        if (!row[c]) ignored = true;
      }
    }
    if (ignored || row[0] > row[1]) {
      report_rect("neighborhood (%s %s) (%s %s) for instance:%s outside core.  Ignored.\n", loc, name);
    } else if (std::fabs(x[1] - x[0]) < cell_width) {
      report_rect("neighborhood (%s %s) (%s %s) for instance:%s is smaller than cell.  Ignored.\n", loc, name);
    } else {
      loc->cx1 = std::min(x[0], x[1]);
      loc->cx2 = std::max(x[0], x[1]);
      loc->cy1 = row[0];
      loc->cy2 = row[1];
      loc->yref_copy = FHREF_BLOCK | FHREF_BLOCK << 4;
      link = &loc->next;
      continue;
    }
    *link = loc->next;
    YFREE(loc);
  }
  fix->flags |= FHFIXCONS_NEI_SET | (super ? FHFIXCONS_SUPER_ROWS : 0);
  return true;
}

// Puts the instance into a row of one of its rectangles: on first set-up
// the first row that overlaps a rectangle, centred in the overlap; later the
// place nearest to where it is.  False when no rectangle offers a place.
bool neighborhood_place(YINST *inst, bool first) {
  const YFIXCONS *fix = inst->fixcons;
  const bool super = (fix->flags & FHFIXCONS_SUPER_ROWS) != 0;
  const int own = valid_row(inst->row) ? row_number(inst->row, super) : 0;
  bool found = false;
  int best_row = 0;
  double best_x = 0, best_rows = 0, best_dx = 0;
  for (const YFIXLOC *loc = fix->locs; loc && !(first && found); loc = loc->next) {
    for (int n = static_cast<int>(loc->cy1); n <= static_cast<int>(loc->cy2) && !(first && found); ++n) {
      for (int r : rows_of(n, super)) {
        const YBLOCK *b = barrayG[r];
        const double lo = std::max(b->left, loc->cx1), hi = std::min(b->right, loc->cx2);
        if (hi <= lo) continue;
        const double x = first ? (lo + hi) / 2 : std::clamp(inst->x, lo, hi);
        const double rows_away = own ? std::fabs(n - own) : 0, dx = std::fabs(x - inst->x);
        if (!found || rows_away < best_rows || (rows_away == best_rows && dx < best_dx)) {
          found = true;
          best_row = r, best_x = x, best_rows = rows_away, best_dx = dx;
        }
        if (first) break;
      }
    }
  }
  if (!found) return false;
  inst->row = best_row;
  FHfixcons_orient(inst, best_row);
  Ystructure_inst_place(inst, Yscale_to_int(best_x), Yscale_to_int(barrayG[best_row]->cy), inst->orient);
  return true;
}

void neighborhood_init(YINST *inst, const char *name) {
  YFIXCONS *fix = inst->fixcons;
  const bool first = !(fix->flags & FHFIXCONS_NEI_SET);
  if (first && !neighborhood_fix_init(inst, name)) return;
  if (neighborhood_place(inst, first)) return;
  char t[4][64] = {"", "", "", ""};
  if (const YFIXLOC *loc = fix->locs) {
    Yscale_out_string(t[0], loc->x1, 0);
    Yscale_out_string(t[1], loc->y1, 0);
    Yscale_out_string(t[2], loc->x2, 0);
    Yscale_out_string(t[3], loc->y2, 0);
  }
  Ymessage_print2(YMSG_WARNING, "neighborhood_place",
                  "No valid placement for neighborhood constraint. Instance:%s.\n", name);
  Ymessage_print2(YMSG_WARNING, "neighborhood_place", " Constraint ignored.\n");
  Ymessage_print2(YMSG_WARNING, "neighborhood_place", " Neighborhood given:(%s,%s) (%s,%s)\n\n", t[0], t[1],
                  t[2], t[3]);
  Ystructure_free_fixcons(inst);
}

}  // namespace

void FHfixcons_init(YINST *inst, YFIXLOC *loc) {
  if (Ystructure_abortG || !inst || !inst->fixcons || !loc) return;
  if (numRowsG <= 0 && checking_modeG == 2) return;
  YFIXCONS *fix = inst->fixcons;
  if (fix->orient >= 0 && fix->orient <= 7) {
    inst->orient = static_cast<unsigned char>(fix->orient);
    ++Ystructure_inst_changesG;
    // The orientation given is allowed even where the model's symmetry
    // lacks it (a cell turned by 180 degrees on a mirrored row); a fixed one
    // is the only one.  Constraints read after the instance ended would else
    // meet the model's set alone and turn the cell to fit its row.
    if (fix->type == FHFIX_INITIALLY)
      inst->valid_orient |= static_cast<unsigned char>(1 << fix->orient);
    else
      ICfixcons_rotations(inst);
  }
  if (fix->type == FHFIX_VALID_ORIENTS) {
    FHfixcons_orient(inst, inst->row);
    return;
  }
  const char *name = inst->name ? inst->name : "";
  if (FHfixcons_standard_kind(inst->model)) {
    if (is_neighborhood(fix))
      neighborhood_init(inst, name);
    else if (low(loc->xref) == FHREF_BLOCK || low(loc->yref) == FHREF_BLOCK)
      block_init(inst, loc, name);
    else
      point_init(inst, loc, name);
    return;
  }
  // Corner c of the location as a centre, truncated; false to give up.
  auto corner = [&](int c, double *x, double *y) {
    const int yref = c == 0 ? low(loc->yref) : high(loc->yref);
    const int xref = c == 0 ? low(loc->xref) : high(loc->xref);
    if (yref == FHREF_BLOCK || xref == FHREF_BLOCK) {
      Ymessage_print2(YMSG_ERROR, "FHfixcons_init",
                      "This type of fix is not supported for pads and hardcells. Instance:%s\n", name);
      Ystructure_abortG = 1;
      return false;
    }
    if (!from_core(yref, c == 0 ? loc->y1 : loc->y2, false, y) ||
        !from_core(xref, c == 0 ? loc->x1 : loc->x2, true, x))
      return false;
    *y = std::trunc(FHfixcons_adjust(loc, inst, *y, c == 0 ? low(loc->yorigin) : high(loc->yorigin), 0));
    *x = std::trunc(FHfixcons_adjust(loc, inst, *x, c == 0 ? low(loc->xorigin) : high(loc->xorigin), 1));
    return true;
  };
  double x, y;
  if (!corner(0, &x, &y)) return;
  if (is_neighborhood(fix)) {
    double x2, y2;
    if (Ystructure_abortG) return;
    if (!corner(1, &x2, &y2)) {
      if (Ystructure_abortG) return;
      Ymessage_print2(YMSG_ERROR, "FHfixcons_init",
                      "Improperly specified neighborhood for instance:%s\n", name);
      Ystructure_free_fixcons(inst);
      return;
    }
    // The instance stays where it is when inside, else goes to the nearer end.
    x = std::clamp(inst->x, std::min(x, x2), std::max(x, x2));
    y = std::clamp(inst->y, std::min(y, y2), std::max(y, y2));
  }
  FHfixcons_valid_orient(inst);
  Ystructure_inst_place(inst, Yscale_to_int(x), Yscale_to_int(y), inst->orient);
  if (inst->model && (inst->model->type & YMODEL_PAD)) {
    if (YPAD *pad = _Ystructure_io(name)) {
      pad->x = inst->x;
      pad->y = inst->y;
    }
  }
}

int FHfixcons_standard_kind(const YMODEL *model) {
  return model && (model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) < YMODEL_HARDCELL;
}

double FHfixcons_adjust(YFIXLOC *, YINST *inst, double value, int origin, int horizontal) {
  return adjust(inst ? inst->model : nullptr, inst ? inst->orient : 0, value, origin, horizontal,
                "FHfixcons_adjust");
}

// A model instance whose model is not resolved yet has no size and no
// place: it answers 0.
double FHfixcons_model_inst_adjust(YMINST *minst, double value, int origin, int horizontal) {
  if (!minst || minst->unresolved) return 0;
  return adjust(minst->model, minst->orient, value, origin, horizontal, "FHfixcons_model_inst_adjust");
}

int FHfixcons_neighborhood(YINST *inst, YFIXLOC *loc, YRECT *rect) {
  const char *name = inst && inst->name ? inst->name : "";
  const int refs[4] = {low(loc->xref), low(loc->yref), high(loc->xref), high(loc->yref)};
  const double values[4] = {loc->x1, loc->y1, loc->x2, loc->y2};
  const int origins[4] = {low(loc->xorigin), low(loc->yorigin), high(loc->xorigin),
                          high(loc->yorigin)};
  double out[4];
  for (int i = 0; i < 4; ++i) {
    const bool horizontal = (i % 2) == 0;
    if (refs[i] == FHREF_BLOCK) {
      Ymessage_print2(YMSG_ERROR, "ICfixcons_neighborhood",
                      "This type of fix is not supported for pads and hardcells. Instance:%s\n", name);
      return 1;
    }
    if (!from_core(refs[i], values[i], horizontal, &out[i])) {
      Ymessage_print2(YMSG_ERROR, "ICfixcons_neighborhood",
                      "Improperly specified neighborhood for instance:%s\n", name);
      return 1;
    }
    out[i] = FHfixcons_adjust(loc, inst, out[i], origins[i], horizontal);
  }
  *rect = YRECT{out[0], out[1], out[2], out[3]};
  return 0;
}

void FHfixcons_fix_model_init(YMODEL *model, YMINST *minst) {
  if (!minst || !minst->fixcons || !minst->fixcons->locs) return;
  YFIXCONS *fix = minst->fixcons;
  YFIXLOC *loc = fix->locs;
  const char *name = minst->name ? minst->name : "";
  const bool nei = is_neighborhood(fix);
  const int corners = nei ? 2 : 1;
  if (fix->orient >= 0 && fix->orient <= 7) minst->orient = static_cast<unsigned char>(fix->orient);
  double point[2][2];  // [corner][axis]
  for (int c = 0; c < corners; ++c) {
    for (int axis = 0; axis < 2; ++axis) {
      const bool horizontal = axis == 0;
      const unsigned char refs = horizontal ? loc->xref : loc->yref;
      const unsigned char origins = horizontal ? loc->xorigin : loc->yorigin;
      const int ref = c == 0 ? low(refs) : high(refs);
      const int origin = c == 0 ? low(origins) : high(origins);
      const double value = c == 0 ? (horizontal ? loc->x1 : loc->y1) : (horizontal ? loc->x2 : loc->y2);
      if (ref == FHREF_BLOCK) {
        Ymessage_print2(YMSG_ERROR, "FHfixcons_fix_model_init",
                        "This type of fix is not supported for model instances. Instance:%s\n", name);
        return;
      }
      double v;
      if (!from_core(ref, value, horizontal, &v)) {
        if (nei) {
          Ymessage_print2(YMSG_ERROR, "FHfixcons_fix_model_init",
                          "Improperly specified neighborhood for model instance:%s\n", name);
          free_fix(fix);
          minst->fixcons = nullptr;
          return;
        }
        v = value;  // a point without a usable reference stays as given
      }
      v = FHfixcons_model_inst_adjust(minst, v, origin, horizontal);
      if (origin == FHORIGIN_FOREIGN && model) v -= horizontal ? model->foreign_x : model->foreign_y;
      point[c][axis] = v;
    }
  }
  if (nei) {
    minst->x = std::ceil((point[0][0] + point[1][0]) / 2);
    minst->y = std::ceil((point[0][1] + point[1][1]) / 2);
  } else {
    minst->x = point[0][0];
    minst->y = point[0][1];
  }
}

int FHfixcons_right_side(YINST *inst, YFIXLOC *loc) {
  return inst && loc && FHfixcons_standard_kind(inst->model) && low(loc->xref) == FHREF_RIGHT;
}

int FHfixcons_valid_orient(YINST *inst) {
  const int set = inst->valid_orient;
  if (set & (1 << inst->orient)) return 0;
  if (set == 0) return -1;
  int o = 0;
  if (inst->orient <= 3) {
    while (!(set & (1 << o))) ++o;
  } else {
    o = 7;
    while (!(set & (1 << o))) --o;
  }
  inst->orient = static_cast<unsigned char>(o);
  ++Ystructure_inst_changesG;
  return 1;
}

int ICfixcons_rotations(YINST *inst) {
  int set = 0;
  for (int o = 0; o < 8; ++o)
    if (inst->model && inst->model->orient[o]) set |= 1 << o;
  const YFIXCONS *fix = inst->fixcons;
  if (fix && fix->orient >= 0 && fix->orient <= 7 && fix->type != FHFIX_INITIALLY)
    set = 1 << fix->orient;
  else if (inst->flags & 0x20)
    set = inst->valid_orient;
  inst->flags2 &= ~FHINST_MIRROR_PAIR;
  if (FHfixcons_standard_kind(inst->model)) {
    for (int first : {0, 1, 4, 5}) {
      const int pair = (1 << first) | (1 << (first + 2));
      if ((set & pair) == pair) inst->flags2 |= FHINST_MIRROR_PAIR;
    }
  }
  inst->valid_orient = static_cast<unsigned char>(set);
  return (inst->flags2 & FHINST_MIRROR_PAIR) ? 1 : 0;
}

int FHfixcons_check_constraints(int mode) { return checking_modeG = mode; }
int FHfixcons_checking() { return checking_modeG; }

void FHfixcons_orient(YINST *inst, int row) {
  if (row <= 0 || !valid_row(row)) {
    FHfixcons_valid_orient(inst);
    return;
  }
  const int word = barrayG[row]->orient;
  int first = word & ~2;  // 0/2 -> 0, 1/3 -> 1, 4/6 -> 4, 5/7 -> 5
  if (word < 0 || word > 7) {
    Ymessage_print2(YMSG_ERROR, "FHfixcons_orient", "Invalid block orientation:%d for row:%d\n", word, row);
    first = inst->orient;
  }
  const int pair[2] = {first, first + 2};
  const int cur = inst->orient;
  if ((cur == pair[0] || cur == pair[1]) && (inst->valid_orient & (1 << cur))) return;
  for (int o : pair) {
    if (o > 7) continue;  // no such orientation
    inst->orient = static_cast<unsigned char>(o);
    ++Ystructure_inst_changesG;
    const int answer = FHfixcons_valid_orient(inst);
    if (answer < 0) {
      Ymessage_print2(YMSG_ERROR, "FHfixcons_orient", "No valid orientation for instance:%s in row:%d\n",
                      inst->name ? inst->name : "", row);
      inst->orient = 0;
      ++Ystructure_inst_changesG;
      return;
    }
    if (answer == 0) return;
  }
}

int FHfixcons_check_orient(YINST *inst, int orient, int row) {
  if (orient < 0 || orient > 7 || !(inst->valid_orient & (1 << orient))) return 0;
  if (FHfixcons_standard_kind(inst->model) && valid_row(row) &&
      vertical_row(barrayG[row]) != (orient >= 4))
    return 0;
  const YFIXCONS *fix = inst->fixcons;
  return !fix || fix->orient < 0 || fix->orient == orient;
}

int FHfixcons_nei_area_invalid(YINST *inst, double position, int *row) {
  const int r = *row;
  const YFIXCONS *fix = inst->fixcons;
  if (!fix || !is_neighborhood(fix) || !valid_row(r)) return 0;
  const YBLOCK *b = barrayG[r];
  const int number = superRowsG > 0 ? b->super : r;
  *row = number;
  const bool vertical = vertical_row(b);
  for (const YFIXLOC *loc = fix->locs; loc; loc = loc->next) {
    // Rows run across the along-row axis of the rectangle.
    const double lo = vertical ? loc->cy1 : loc->cx1, hi = vertical ? loc->cy2 : loc->cx2;
    const double first = vertical ? loc->cx1 : loc->cy1, last = vertical ? loc->cx2 : loc->cy2;
    if (number >= first && number <= last && position >= lo && position <= hi) return 0;
  }
  return 1;
}

namespace {

// Rows by initial row number, then left end.
int compare_initial_row(const void *a, const void *b) {
  const YBLOCK *p = static_cast<const YBLOCK *>(a), *q = static_cast<const YBLOCK *>(b);
  if (p->user != q->user) return p->user < q->user ? -1 : 1;
  return p->left < q->left ? -1 : p->left > q->left ? 1 : 0;
}

}  // namespace

void FHfixcons_update_fixed_inst(YINST *inst, YRBTREE *rows) {
  // Neighbourhood locations hold ranges, not a point: they are left alone.
  if (!inst || !rows || !inst->fixcons || !FHfixcons_standard_kind(inst->model) || is_neighborhood(inst->fixcons))
    return;
  for (YFIXLOC *loc = inst->fixcons->locs; loc; loc = loc->next) {
    if (low(loc->yref) != FHREF_BLOCK) continue;
    const int n = static_cast<int>(loc->y1);
    // The rows that carry the initial number n, left to right.
    YBLOCK from{}, to{};
    from.user = to.user = n;
    from.left = -HUGE_VAL;
    to.left = HUGE_VAL;
    std::vector<YBLOCK *> same;
    for (void *d = Yrbtree_interval(rows, &from, &to, 1); d; d = Yrbtree_interval(rows, &from, &to, 0))
      same.push_back(static_cast<YBLOCK *>(d));
    const int xref = low(loc->xref);
    double target = loc->x1;
    if (xref == FHREF_LEFT || xref == FHREF_RIGHT) {
      const YBLOCK *end = !same.empty() ? (xref == FHREF_LEFT ? same.front() : same.back())
                          : valid_row(n)  ? barrayG[n]
                                          : nullptr;
      if (end) target = xref == FHREF_LEFT ? end->left + loc->x1 : end->right - loc->x1;
    }
    target = FHfixcons_adjust(loc, inst, target, low(loc->xorigin), 1);
    const YBLOCK *best = nullptr;
    double gap = 0;
    for (const YBLOCK *r : same) {
      if (xref < FHREF_ABSOLUTE || xref > FHREF_RIGHT) break;
      const double d = target < r->left ? r->left - target : target > r->right ? target - r->right : 0;
      if (!best || d < gap) best = r, gap = d;
      if (d == 0) break;
    }
    if (!best) {
      Ymessage_print2(YMSG_ERROR, "FHfixcons_update_fixed_inst", "could not update fix position for %s\n",
                      inst->name ? inst->name : "");
      continue;
    }
    loc->cy1 = best->row;
    inst->row = best->row;
    loc->cx1 = xref == FHREF_LEFT    ? target - best->left
               : xref == FHREF_RIGHT ? best->right - target
                                     : target;
    loc->xorigin_copy &= 0xf0;  // the working x names the centre
  }
}

void FHfixcons_update_fixed() {
  if (numRowsG <= 0 || !barrayG || !inst_treeG) return;
  YRBTREE *rows = Yrbtree_init(compare_initial_row);
  for (int i = 1; i <= numRowsG; ++i) {
    barrayG[i]->first_length = barrayG[i]->length;
    Yrbtree_insert(rows, barrayG[i]);
  }
  YTREEBOX *cursor = nullptr;
  while (auto *inst = static_cast<YINST *>(Yrbtree_enumerateRE(inst_treeG, &cursor)))
    FHfixcons_update_fixed_inst(inst, rows);
  Yrbtree_free(rows);
}
