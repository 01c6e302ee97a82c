// Placement transforms of GDS references: built from a reference's
// reflection bit, angle and origin, composed, applied to points, taken
// apart into parameters again and inverted.
#include <cmath>

#include "gds.h"
#include "ymessage.h"

namespace {

// Builds 2D placement matrices for row vectors, so the left factor of a product acts on a point
// first. A placement is composed as reflection, rotation, then translation. Taking one apart peels
// those factors off from the left and tests that an identity remains; inverting one multiplies the
// opposite steps in reverse order and reads the parameters back the same way.
constexpr double kPi = 3.1415926536;
constexpr double kIdentityTolerance = 0.000001;

void compose(gds_xform &x, const gds_xform &step) { gds_multiply_xforms(&x, &step, &x); }

gds_xform mirror() {
  gds_xform m;
  gds_init_identity(&m);
  m.m22 = -1;
  return m;
}

gds_xform translation(double dx, double dy) {
  gds_xform t;
  gds_init_identity(&t);
  t.m31 = dx;
  t.m32 = dy;
  return t;
}

gds_xform rotation(double angle) {
  gds_xform r;
  gds_calc_xform(0, angle, nullptr, &r);
  return r;
}

}  // namespace

void gds_init_identity(gds_xform *x) { *x = gds_xform{1, 0, 0, 1, 0, 0}; }

int gds_is_indentity(const gds_xform *x) {
  return std::fabs(x->m11 - 1) <= kIdentityTolerance && std::fabs(x->m12) <= kIdentityTolerance &&
         std::fabs(x->m21) <= kIdentityTolerance && std::fabs(x->m22 - 1) <= kIdentityTolerance &&
         std::fabs(x->m31) <= kIdentityTolerance && std::fabs(x->m32) <= kIdentityTolerance;
}

// Order matters: a move by (10, 0) followed by a 90 degree turn sends the origin to (0, 10), the
// turn followed by the move sends it to (10, 0).
void gds_multiply_xforms(const gds_xform *f, const gds_xform *s, gds_xform *result) {
  const gds_xform F = *f, S = *s;  // result may be either input
  result->m11 = F.m11 * S.m11 + F.m12 * S.m21;
  result->m12 = F.m11 * S.m12 + F.m12 * S.m22;
  result->m21 = F.m21 * S.m11 + F.m22 * S.m21;
  result->m22 = F.m21 * S.m12 + F.m22 * S.m22;
  result->m31 = F.m31 * S.m11 + F.m32 * S.m21 + S.m31;
  result->m32 = F.m31 * S.m12 + F.m32 * S.m22 + S.m32;
}

void gds_calc_xform(unsigned strans, double angle, const double *origin, gds_xform *result) {
  gds_init_identity(result);
  if (strans & 0x8000) compose(*result, mirror());
  while (angle < 0) angle += 360;
  if (angle != 0) {
    double cv, sv;
    // Quarter turns get exact 0, 1 and -1 entries, free of the small residues that cos and sin
    // would leave.
    if (angle == 90) cv = 0, sv = 1;
    else if (angle == 180) cv = -1, sv = 0;
    else if (angle == 270) cv = 0, sv = -1;
    else {
      if (angle == 135) cv = -1, sv = 1;
      else if (angle == 225) cv = -1, sv = -1;
      else if (angle == 315) cv = 1, sv = -1;
      else {
        double theta = angle * kPi / 180;
        cv = 256 * std::cos(theta);
        sv = 256 * std::sin(theta);
      }
      // Dividing by the length cancels the factor 256 and makes the diagonal pairs unit vectors:
      // (-1, 1) becomes about (-0.7071, 0.7071).
      double length = std::sqrt(cv * cv + sv * sv);
      cv /= length;
      sv /= length;
    }
    compose(*result, gds_xform{cv, sv, -sv, cv, 0, 0});
  }
  if (origin && (origin[0] != 0 || origin[1] != 0)) compose(*result, translation(origin[0], origin[1]));
}

void gds_xform_to_params(const gds_xform *x, unsigned *strans, double *angle, double origin[2]) {
  *strans = 0;
  *angle = 0;
  origin[0] = origin[1] = 0;
  gds_xform w = *x;
  // A negative determinant means a reflection. The mirror is its own inverse, so multiplying by it
  // on the left leaves rotation and translation.
  if (w.m11 * w.m22 - w.m12 * w.m21 < 0) {
    *strans = 0x8000;
    gds_xform m = mirror();
    gds_multiply_xforms(&m, &w, &w);
  }
  if (!(w.m11 == 1 && w.m12 == 0 && w.m21 == 0 && w.m22 == 1)) {
    double radians = std::atan2(w.m12, w.m11);
    if (radians < 0) radians += 6.2831853072;
    *angle = std::trunc(radians * 180 / kPi + 0.5);
    gds_xform r = rotation(-*angle);
    gds_multiply_xforms(&r, &w, &w);
  }
  if (w.m31 != 0 || w.m32 != 0) {
    origin[0] = w.m31;
    origin[1] = w.m32;
    gds_xform t = translation(-origin[0], -origin[1]);
    gds_multiply_xforms(&t, &w, &w);
  }
  if (!gds_is_indentity(&w)) Ymessage_print2(YMSG_ERROR, "gds_xform_to_params", "Please report error.\n");
}

void gds_invert_xform(unsigned strans, double angle, const double origin[2], unsigned *strans_out,
                      double *angle_out, double origin_out[2]) {
  // Origin (10, 0) with angle 90 and no reflection comes out as angle 270 and origin (0, 10).
  gds_xform inverse;
  gds_init_identity(&inverse);
  if (origin[0] != 0 || origin[1] != 0) compose(inverse, translation(-origin[0], -origin[1]));
  if (angle != 0) compose(inverse, rotation(-angle));
  if (strans & 0x8000) compose(inverse, mirror());
  gds_xform_to_params(&inverse, strans_out, angle_out, origin_out);
  gds_xform forward;
  gds_calc_xform(strans, angle, origin, &forward);
  // The parameters are already read out, so inverse can be overwritten by this check.
  compose(inverse, forward);
  if (!gds_is_indentity(&inverse)) Ymessage_print2(YMSG_ERROR, "gds_xform_to_params", "Please report error.\n");
}

// Rows are the reflection, columns the quarter turns: 0x8000 with 90 gives 5. An angle or strans
// value outside the table also gives 0, the code of an unturned reference.
int gds_orient_code(unsigned strans, double angle) {
  static const int kCodes[2][4] = {{0, 6, 3, 7}, {1, 5, 2, 4}};
  int row;
  if (strans == 0) row = 0;
  else if (strans == 0x8000) row = 1;
  else return 0;
  for (int k = 0; k < 4; ++k)
    if (std::fabs(angle - 90.0 * k) < 0.00001) return kCodes[row][k];
  return 0;
}

int gds_translate_pt(double origin_x, double origin_y, unsigned strans, double angle, const gds_xform *parent,
                     double *x, double *y) {
  double origin[2] = {origin_x, origin_y};
  gds_xform placement;
  gds_calc_xform(strans, angle, origin, &placement);
  // The parent acts after the reference's own placement; the returned code ignores the parent.
  if (parent) gds_multiply_xforms(&placement, parent, &placement);
  double point[2] = {*x, *y}, placed[2];
  gds_xform_point(point, &placement, placed);
  *x = placed[0];
  *y = placed[1];
  return gds_orient_code(strans, angle);
}
