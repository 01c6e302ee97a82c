// The 3-D view: a camera of two angles and a distance projects 3-D points
// onto the world plane, drawn through the current back end.
#include <cmath>

#include "icinternal.h"

namespace {

// projection[] holds sin and cos of the azimuth, then of the elevation.
enum { SIN_AZIMUTH, COS_AZIMUTH, SIN_ELEVATION, COS_ELEVATION };

// acos(0.0) is pi/2. IC3Dupdate_matrix compares with the same expression, so the two must stay
// alike for the exact top view to be recognised.
void camera_reset(ICgraphicsState *s) {
  s->azimuth = acos(0.0);
  s->elevation = 0;
  s->distance = 1.0;
  s->perspective = 0;
  IC3Dupdate_matrix();
}

void add_corner(double x, double y, double z) {
  double u, v;
  IC3Dperspective(x, y, z, &u, &v);
  ICarb_addpt(u, v);
}

void draw_edge(const double *a, const double *b) {
  double u1, v1, u2, v2;
  IC3Dperspective(a[0], a[1], a[2], &u1, &v1);
  IC3Dperspective(b[0], b[1], b[2], &u2, &v2);
  _ICdrawLine(u1, v1, u2, v2, 2, nullptr);
}

}  // namespace

void IC3Dreset() { camera_reset(ICgraphicsState_get()); }

// Has to run after each change of the angles, since IC3Dperspective reads only the stored sines
// and cosines.
void IC3Dupdate_matrix() {
  ICgraphicsState *s = ICgraphicsState_get();
  double *m = s->projection;
  // The exact comparison is intended: cos of the rounded pi/2 is about 6e-17 rather than 0 and
  // would leak a trace of x into v and of y into u.
  if (s->azimuth == acos(0.0) && s->elevation == 0) {
    // The plain top view, exactly.
    m[SIN_AZIMUTH] = 1, m[COS_AZIMUTH] = 0, m[SIN_ELEVATION] = 0, m[COS_ELEVATION] = 1;
    return;
  }
  m[SIN_AZIMUTH] = sin(s->azimuth);
  m[COS_AZIMUTH] = cos(s->azimuth);
  m[SIN_ELEVATION] = sin(s->elevation);
  m[COS_ELEVATION] = cos(s->elevation);
}

// Takes the angles in degrees and stores them in radians. It does not redraw.
void IC3Dcamera(double azimuth, double elevation, double distance) {
  ICgraphicsState *s = ICgraphicsState_get();
  s->azimuth = s->degree_to_radian * azimuth;
  s->elevation = s->degree_to_radian * elevation;
  s->distance = distance;
  IC3Dupdate_matrix();
}

void IC3DperspectiveOn() { ICgraphicsState_get()->perspective = 1; }
void IC3DperspectiveOff() { ICgraphicsState_get()->perspective = 0; }

// Also puts the distance back to 1 and turns perspective off, both through camera_reset.
void IC3Dnormal_view() {
  ICgraphicsState *s = ICgraphicsState_get();
  camera_reset(s);
  if (s->window_open) ICforceRedraw();
}

// Rotates the point, then divides by w. In the top view u is x / w and v is y / w. With distance 1
// and perspective on, the point (4, 6, 1) has w = 1 + 1 = 2 and lands at (2, 3).
void IC3Dperspective(double x, double y, double z, double *u, double *v) {
  const ICgraphicsState *s = ICgraphicsState_get();
  const double *m = s->projection;
  const double pu = x * m[SIN_AZIMUTH] - y * m[COS_AZIMUTH];
  const double pv = x * m[COS_ELEVATION] * m[COS_AZIMUTH] + y * m[COS_ELEVATION] * m[SIN_AZIMUTH] - z * m[SIN_ELEVATION];
  // Without perspective the distance is a plain divisor: 2 halves the picture whatever the depth.
  double w = s->distance;
  if (s->perspective) w += x * m[SIN_ELEVATION] * m[COS_AZIMUTH] + y * m[SIN_ELEVATION] * m[SIN_AZIMUTH] + z * m[COS_ELEVATION];
  // A point in the camera's plane has no image; it is left at the origin.
  if (w == 0) {
    *u = *v = 0;
    return;
  }
  *u = pu / w;
  *v = pv / w;
}

void _IC3DdrawAxis(int flag) {
  const ICgraphicsState *s = ICgraphicsState_get();
  const double width = s->full[2] - s->full[0], height = s->full[3] - s->full[1];
  const double length = std::min(width, height) / 2;
  const double cx = (s->full[0] + s->full[2]) / 2, cy = (s->full[1] + s->full[3]) / 2;
  const int label_color = flag != s->reverse ? 2 : 1;
  static const char *const labels[] = {"x", "y", "z"};
  for (int axis = 0; axis < 3; ++axis) {
    double u, v;
    IC3Dperspective(axis == 0 ? length : 0, axis == 1 ? length : 0, axis == 2 ? length : 0, &u, &v);
    // Whole numbers, so that the label's place near the middle of the axis comes from a shift.
    const int tu = static_cast<int>(u), tv = static_cast<int>(v);
    _ICdrawLine(cx, cy, cx + tu, cy + tv, 3, nullptr);
    _ICdrawString(cx + (tu >> 1), cy + (tv >> 1), label_color, labels[axis]);
  }
}

void IC3DsetCamera() {
  ICgraphicsState *s = ICgraphicsState_get();
  ICcolorXOR(3, 1);
  _IC3DdrawAxis(1);  // over the axes drawn before: XOR takes them away
  // Colour 3 must be back in copy mode before the redraw, or whatever is drawn in it would be
  // XORed with the picture.
  ICcolorXOR(3, 0);
  // Half the window in world units, cut to a whole number: 800 pixels at scale 3 give 133.
  s->x_offset = trunc(s->width / s->scale * 0.5);
  s->y_offset = trunc(s->height / s->scale * 0.5);
  ICforceRedraw();
  _IC3DdrawAxis(1);
}

void IC3DdrawCube(double x1, double y1, double z1, double x2, double y2, double z2, int color, const char *label) {
  ICgraphicsState *s = ICgraphicsState_get();
  if (s->frame_refresh_due) ICdraw_frame_update();
  // Faces x = x1, x = x2, y = y1, y = y2, z = z1, z = z2; the last one carries the label.
  for (int face = 0; face < 6; ++face) {
    ICarb_init();
    // The coordinate that stays fixed on this face; odd faces take it from the second corner. Face
    // 3 gives y2.
    const double c = face % 2 ? (face < 2 ? x2 : face < 4 ? y2 : z2) : (face < 2 ? x1 : face < 4 ? y1 : z1);
    // The corners go round the face in order, so that its outline does not cross itself.
    if (face < 2) {
      add_corner(c, y1, z1), add_corner(c, y1, z2), add_corner(c, y2, z2), add_corner(c, y2, z1);
    } else if (face < 4) {
      add_corner(x1, c, z1), add_corner(x1, c, z2), add_corner(x2, c, z2), add_corner(x2, c, z1);
    } else {
      add_corner(x1, y1, c), add_corner(x1, y2, c), add_corner(x2, y2, c), add_corner(x2, y1, c);
    }
    _ICdrawArb(color, face == 5 ? label : nullptr);
  }
  // With filled polygons the twelve edges are drawn once more, after the last face, so that no
  // face covers them.
  if (!s->polygon_fill) return;
  const double p[8][3] = {{x1, y1, z1}, {x2, y1, z1}, {x1, y2, z1}, {x1, y1, z2},
                          {x2, y2, z2}, {x1, y2, z2}, {x2, y1, z2}, {x2, y2, z1}};
  // The digits tell which x, y and z a corner takes, so P212 is (x2, y1, z2). The order must match
  // p, and the two ends of an edge differ in one digit.
  enum { P111, P211, P121, P112, P222, P122, P212, P221 };
  static const int edges[12][2] = {{P111, P211}, {P111, P121}, {P111, P112}, {P222, P122}, {P222, P212}, {P222, P221},
                                   {P122, P112}, {P122, P121}, {P221, P121}, {P211, P221}, {P211, P212}, {P112, P212}};
  for (const auto &e : edges) draw_edge(p[e[0]], p[e[1]]);
}
