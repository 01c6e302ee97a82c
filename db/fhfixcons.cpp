// Fixed-placement constraints: origin adjustment, the neighbourhoods of pads
// and macros, the fixes of instances inside hierarchical models and the
// allowed orientations of an instance.
#include <algorithm>
#include <cmath>
#include <utility>

#include "fhfixcons.h"
#include "ystructure_net.h"
#include "sapad.h"
#include "ymalloc.h"
#include "ymessage.h"

namespace {

// Set by FHfixcons_check_constraints and answered by FHfixcons_checking; no constraint function
// here consults it.
int checking_modeG = 0;

// The reference and origin bytes of a location pack two codes: the low nibble belongs to the first
// corner (x1, y1), the high nibble to the second. A byte of 0x21 means code 1 for the first corner
// and 2 for the second.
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
  // The bounds and foreign offsets belong to the unturned model, so they are swapped before any
  // half width or height is used.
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
        // In these orientations the foreign offset counts from the opposite edge. With width 20,
        // foreign offset 3 and value 100 the centre is 87 here, and 113 in the other orientations.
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
  // A code that the switch of the chosen axis does not list ends here; the value goes back
  // unadjusted, and callers get no sign of it beyond the message.
  Ymessage_print2(YMSG_ERROR, routine, "Bogus origin.\n");
  return value;
}

// A coordinate from its reference against the core; false for a reference
// that does not apply to the axis.  BLOCK is left to the caller.
bool from_core(int ref, double value, bool horizontal, double *out) {
  // SAcoreG is ordered left, right, bottom, top, not by corners. Right and top references measure
  // inwards: with the right edge at 1000, a value of 30 gives 970.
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
  // BLOCK and unknown codes leave *out unwritten, so callers may use it only after true.
  return false;
}

// Frees the locations and the record but cannot clear the owner's pointer; the caller must do
// that.
void free_fix(YFIXCONS *fix) {
  for (YFIXLOC *loc = fix->locs, *next; loc; loc = next) {
    next = loc->next;
    YFREE(loc);
  }
  YFREE(fix);
}

// These two kinds use both corners of a location; the others use only the first.
bool is_neighborhood(const YFIXCONS *fix) {
  return fix->type == FHFIX_NEIGHBORHOOD || fix->type == FHFIX_RIGID_NEIGHBORHOOD;
}

}  // namespace

// Applies a constraint to an instance that is not of a standard kind: orientation first, then the
// location resolved against the core, then placement. Once Ystructure_abortG is set, further calls
// do nothing.
void FHfixcons_init(YINST *inst, YFIXLOC *loc) {
  if (Ystructure_abortG || !inst || !inst->fixcons || !loc) return;
  YFIXCONS *fix = inst->fixcons;
  // Must come before the corners are resolved, since FHfixcons_adjust reads the instance's
  // orientation to decide on swapping width and height.
  if (fix->orient >= 0 && fix->orient <= 7) inst->orient = static_cast<unsigned char>(fix->orient);
  if (fix->type == FHFIX_VALID_ORIENTS) {
    FHfixcons_valid_orient(inst);
    return;
  }
  if (FHfixcons_standard_kind(inst->model)) return;  // resolved against the rows
  const char *name = inst->name ? inst->name : "";
  // Corner c of the location as a centre, truncated; false to give up.
  auto corner = [&](int c, double *x, double *y) {
    const int yref = c == 0 ? low(loc->yref) : high(loc->yref);
    const int xref = c == 0 ? low(loc->xref) : high(loc->xref);
    // An unsupported reference stops the whole run through the abort flag, unlike an unusable one
    // below, which only makes this corner fail.
    if (yref == FHREF_BLOCK || xref == FHREF_BLOCK) {
      Ymessage_print2(YMSG_ERROR, "FHfixcons_init",
                      "This type of fix is not supported for pads and hardcells. Instance:%s\n", name);
      Ystructure_abortG = 1;
      return false;
    }
    // The reference gives a point on the core's axes; the origin code then turns it into the
    // cell's centre. Truncation is towards zero, so -2.5 becomes -2.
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
      // The corner fails for two reasons: after an abort the message is already out, otherwise the
      // references do not suit their axes and the constraint is reported and removed.
      if (Ystructure_abortG) return;
      Ymessage_print2(YMSG_ERROR, "FHfixcons_init",
                      "Improperly specified neighborhood for instance:%s\n", name);
      // The constraint is released here, so neither fix nor loc may be used afterwards.
      Ystructure_free_fixcons(inst);
      return;
    }
    // The instance stays where it is when inside, else goes to the nearer end.
    x = std::clamp(inst->x, std::min(x, x2), std::max(x, x2));
    // The corners may come in either order, while std::clamp needs its lower bound first. With
    // corners 80 and 20, an instance at 50 stays and one at 95 moves to 80.
    y = std::clamp(inst->y, std::min(y, y2), std::max(y, y2));
  }
  FHfixcons_valid_orient(inst);
  Ystructure_inst_place(inst, static_cast<int>(x), static_cast<int>(y), inst->orient);
  if (inst->model && (inst->model->type & YMODEL_PAD)) {
    // The pad record keeps its own centre, so it is copied from the instance after placement to
    // keep the two in step.
    if (YPAD *pad = _Ystructure_io(name)) {
      pad->x = inst->x;
      pad->y = inst->y;
    }
  }
}

// The group and virtual bits are masked off before the comparison, so they do not change a model's
// kind. A missing model does not count as standard.
int FHfixcons_standard_kind(const YMODEL *model) {
  return model && (model->type & ~(YMODEL_GROUP | YMODEL_VIRTUAL)) < YMODEL_HARDCELL;
}

// The location is not used; the model and current orientation of the instance decide the result.
double FHfixcons_adjust(YFIXLOC *, YINST *inst, double value, int origin, int horizontal) {
  return adjust(inst ? inst->model : nullptr, inst ? inst->orient : 0, value, origin, horizontal,
                "FHfixcons_adjust");
}

// Model instances carry no orientation of their own: they sit unturned.
double FHfixcons_model_inst_adjust(YMINST *minst, double value, int origin, int horizontal) {
  // An unresolved instance is treated as having no model, so its model pointer is not followed.
  const YMODEL *model = minst && !minst->unresolved ? minst->model : nullptr;
  return adjust(model, 0, value, origin, horizontal, "FHfixcons_model_inst_adjust");
}

// Resolves both corners as FHfixcons_init does, but without truncation, without setting the abort
// flag and without removing the constraint. Answers 0 with *rect filled, or 1 after a message with
// *rect untouched. The corners are not sorted, so the first may lie beyond the second.
int FHfixcons_neighborhood(YINST *inst, YFIXLOC *loc, YRECT *rect) {
  const char *name = inst && inst->name ? inst->name : "";
  const int refs[4] = {low(loc->xref), low(loc->yref), high(loc->xref), high(loc->yref)};
  const double values[4] = {loc->x1, loc->y1, loc->x2, loc->y2};
  const int origins[4] = {low(loc->xorigin), low(loc->yorigin), high(loc->xorigin),
                          high(loc->yorigin)};
  double out[4];
  for (int i = 0; i < 4; ++i) {
    // The arrays run x1, y1, x2, y2, so even indices are horizontal.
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

// Gives an instance inside a model its position from the first location of its constraint; further
// locations are ignored.
void FHfixcons_fix_model_init(YMODEL *model, YMINST *minst) {
  if (!minst || !minst->fixcons || !minst->fixcons->locs) return;
  YFIXCONS *fix = minst->fixcons;
  YFIXLOC *loc = fix->locs;
  const char *name = minst->name ? minst->name : "";
  const bool nei = is_neighborhood(fix);
  const int corners = nei ? 2 : 1;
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
        // Nothing has been stored yet: the position is written only after all corners are
        // resolved, so the instance and its constraint stay as they were.
        return;
      }
      double v;
      if (!from_core(ref, value, horizontal, &v)) {
        if (nei) {
          Ymessage_print2(YMSG_ERROR, "FHfixcons_fix_model_init",
                          "Improperly specified neighborhood for model instance:%s\n", name);
          free_fix(fix);
          // Cleared at once, because the record has just been freed and the check at the top would
          // otherwise follow it.
          minst->fixcons = nullptr;
          return;
        }
        v = value;  // a point without a usable reference stays as given
      }
      v = FHfixcons_model_inst_adjust(minst, v, origin, horizontal);
      // The enclosing model's foreign origin is taken off as well. With value 100, width 20, the
      // instance's foreign offset 3 and the enclosing one 5, the adjustment gives 113 and the
      // result is 108.
      if (origin == FHORIGIN_FOREIGN && model) v -= horizontal ? model->foreign_x : model->foreign_y;
      point[c][axis] = v;
    }
  }
  if (nei) {
    // A neighbourhood puts the instance at the middle of its corners, rounded up: 10 and 15 give
    // 13. Its earlier position plays no part, unlike in FHfixcons_init.
    minst->x = std::ceil((point[0][0] + point[1][0]) / 2);
    minst->y = std::ceil((point[0][1] + point[1][1]) / 2);
  } else {
    minst->x = point[0][0];
    minst->y = point[0][1];
  }
}

// Only the first corner's x reference is looked at; the second corner may name another edge.
int FHfixcons_right_side(YINST *inst, YFIXLOC *loc) {
  return inst && loc && FHfixcons_standard_kind(inst->model) && low(loc->xref) == FHREF_RIGHT;
}

// Bit o of the set allows orientation o. Answers 0 when the current one is allowed, 1 when it was
// replaced, and -1 for an empty set, which leaves it alone.
int FHfixcons_valid_orient(YINST *inst) {
  const int set = inst->valid_orient;
  if (set & (1 << inst->orient)) return 0;
  // Must precede the searches, which stop only at a set bit.
  if (set == 0) return -1;
  int o = 0;
  // Each half is searched from its own end, so a replacement from the same half is preferred. With
  // 1 and 4 allowed, orientation 0 becomes 1 and orientation 5 becomes 4.
  if (inst->orient <= 3) {
    while (!(set & (1 << o))) ++o;
  } else {
    o = 7;
    while (!(set & (1 << o))) --o;
  }
  inst->orient = static_cast<unsigned char>(o);
  return 1;
}

int ICfixcons_rotations(YINST *inst) {
  int set = 0;
  for (int o = 0; o < 8; ++o)
    if (inst->model && inst->model->orient[o]) set |= 1 << o;
  const YFIXCONS *fix = inst->fixcons;
  // A fixed orientation narrows the set to one bit, except for an INITIALLY fix, which does not
  // restrict it. Failing that, flag 0x20 keeps the instance's existing set in place of the
  // model's.
  if (fix && fix->orient >= 0 && fix->orient <= 7 && fix->type != FHFIX_INITIALLY)
    set = 1 << fix->orient;
  else if (inst->flags & 0x20)
    set = inst->valid_orient;
  // Cleared first, so that a repeated call does not keep a mark from an earlier, wider set.
  inst->flags2 &= ~FHINST_MIRROR_PAIR;
  if (FHfixcons_standard_kind(inst->model)) {
    for (int first : {0, 1, 4, 5}) {
      // The pairs are 0 and 2, 1 and 3, 4 and 6, 5 and 7; for 4 the mask is 0x50, and both bits
      // must be present.
      const int pair = (1 << first) | (1 << (first + 2));
      if ((set & pair) == pair) inst->flags2 |= FHINST_MIRROR_PAIR;
    }
  }
  inst->valid_orient = static_cast<unsigned char>(set);
  return (inst->flags2 & FHINST_MIRROR_PAIR) ? 1 : 0;
}

int FHfixcons_check_constraints(int mode) { return checking_modeG = mode; }
int FHfixcons_checking() { return checking_modeG; }
