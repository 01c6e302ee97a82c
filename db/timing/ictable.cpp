// Lookup-table delays of the library's delay arcs.
#include "ictable.h"

#include <cmath>

#include "rules.h"
#include "satime_graph.h"
#include "structure.h"
#include "ymessage.h"

// Evaluates library delay tables and inverts them. ICtable_calc_delay matches its two arguments to
// the table's index order and interpolates in the cell that ICtable_hunt finds. ICtable_gate_delay
// builds the rise and fall delays and slews of an arc from such evaluations, and ICtable_calc_cap
// searches for the load at which a table reaches a target. Indexes are 1-based, points outside a
// table are extrapolated, and hints carry the last position from one search to the next.
int ICtable_hunt(const float *v, int n, double x, int hint) {
  if (n < 1) return 0;
  const bool ascending = v[n] > v[1];
  auto after = [&](int j) { return ascending ? x >= v[j] : x <= v[j]; };  // x at or past v[j]
  int lo = hint, hi;
  // Without a usable hint the whole range is searched; 0 and n + 1 stand for the ends and are
  // never read as entries.
  if (lo <= 0 || lo > n) {
    lo = 0;
    hi = n + 1;
  } else if (after(lo)) {
    if (lo == n) return n;
    int step = 1;
    hi = lo + 1;
    // Steps double until x is bracketed. From hint 2 with n 10 and x between v[7] and v[8], the
    // bracket moves from 2..3 to 3..5 to 5..9, and halving then gives 7.
    while (after(hi)) {
      lo = hi;
      step += step;
      hi = lo + step;
      if (hi > n) {
        hi = n + 1;
        break;
      }
    }
  } else {
    if (lo == 1) return 0;
    int step = 1;
    hi = lo--;
    while (!after(lo)) {
      hi = lo;
      step += step;
      // Stops before lo would fall to zero or below, where no entry exists.
      if (step >= hi) {
        lo = 0;
        break;
      }
      lo = hi - step;
    }
  }
  // Throughout, x is at or past v[lo] and before v[hi], the end markers counting as beyond the
  // table.
  while (hi - lo != 1) {
    const int mid = (hi + lo) / 2;
    if (after(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

namespace {

double line(double x, double x1, double x2, double v1, double v2) {
  // Equal index values would divide by zero.
  if (x2 == x1) return v1;
  return v1 + (x - x1) * (v2 - v1) / (x2 - x1);
}

double one_dimension(const YDELAYTABLE *t, double x, short *hint1, short *hint2) {
  const int n = t->count1;
  const float *v = t->matrix->v[1];
  const float *ix = t->index1;
  const int j = ICtable_hunt(ix, n, x, *hint1);
  *hint2 = 0;
  if (n == 1) return v[1];
  // Outside the range the nearest segment is extended and hint1 stays as it was. For indexes 1, 2
  // with values 10, 14, x = 3 gives 18.
  if (j == 0) return line(x, ix[1], ix[2], v[1], v[2]);
  if (j >= n) return line(x, ix[n - 1], ix[n], v[n - 1], v[n]);
  *hint1 = static_cast<short>(j);
  return line(x, ix[j], ix[j + 1], v[j], v[j + 1]);
}

// The border cell of an index outside 1..count-1, and its fraction.
int cell(const float *ix, int n, double x, short *hint, double *frac) {
  if (n < 2) {
    *frac = 0;
    *hint = 1;
    return 1;
  }
  int j = ICtable_hunt(ix, n, x, *hint);
  // Clamping the cell but not the fraction is what extrapolates: for indexes 1, 2, 4 and x = 6, j
  // becomes 2 and the fraction 2.
  if (j < 1) j = 1;
  if (j > n - 1) j = n - 1;
  *hint = static_cast<short>(j);
  *frac = ix[j + 1] == ix[j] ? 0 : (x - ix[j]) / (ix[j + 1] - ix[j]);
  return j;
}

double two_dimensions(const YDELAYTABLE *t, double x, double y, short *hint1, short *hint2) {
  double tf, sf;
  const int i = cell(t->index1, t->count1, x, hint1, &tf);
  const int k = cell(t->index2, t->count2, y, hint2, &sf);
  float **v = t->matrix->v;
  // An axis with one entry reuses that entry instead of reading past it; its fraction is 0.
  const int i2 = t->count1 < 2 ? i : i + 1, k2 = t->count2 < 2 ? k : k + 1;
  const float ot = static_cast<float>(1 - tf), os = static_cast<float>(1 - sf);
  // The four weights add up to 1: fractions 0.5 and 0.25 give 0.375, 0.375, 0.125 and 0.125.
  return ot * os * v[i][k] + tf * os * v[i2][k] + ot * sf * v[i][k2] + tf * sf * v[i2][k2];
}

double evaluate(const YDELAYTABLE *t, double x, double y, short *hints) {
  return ICtable_calc_delay(t, x, y, &hints[0], &hints[1]);
}

// One output transition: the delay table with its transition table at the
// load and the input slew, or the scalar time and the default transition.
struct Stage {
  float delay, slew;
  bool from_table;
};

// How a stage uses its tables: both needed, the delay table only (the
// input transition passes), or the transition table when there is one.
enum { PAIR, DELAY_ONLY, DELAY_FIRST };

Stage stage(const YDELAYTABLE *delay, const YDELAYTABLE *trans, double load, double slew, double scalar, int use,
            short *dh, short *th) {
  // Under PAIR a delay table without its transition table is not used, and the scalar time is
  // taken instead.
  if (delay && (trans || use != PAIR)) {
    const double d = evaluate(delay, load, slew, dh);
    const double s = trans && use != DELAY_ONLY ? evaluate(trans, load, slew, th) : slew;
    return {static_cast<float>(d), static_cast<float>(s), true};
  }
  return {static_cast<float>(scalar), static_cast<float>(Yscale_slewinG), false};
}

}  // namespace

double ICtable_calc_delay(const YDELAYTABLE *t, double x, double y, short *hint1, short *hint2) {
  if (!t || !t->matrix || !t->templ || t->count1 < 1 || !t->index1) return 0;
  const int v1 = t->templ->var1, v2 = t->templ->var2;
  double a, b;
  // Decides which index x belongs to. With var1 the input transition and var2 the output
  // capacitance, x goes to the second index and y to the first.
  if (v1 == ICTABLE_OUTPUT_CAP || (v2 != ICTABLE_OUTPUT_CAP && v1 == ICTABLE_CONSTRAINED_TRANSITION)) {
    a = x;
    b = y;
  } else if (v2 == ICTABLE_OUTPUT_CAP || v2 == ICTABLE_CONSTRAINED_TRANSITION) {
    a = y;
    b = x;
  } else {
    return 0;
  }
  if (t->count2 < 1 || !t->index2) return one_dimension(t, a, hint1, hint2);
  return two_dimensions(t, a, b, hint1, hint2);
}

// Extrapolated delays can be negative, so they are raised to 0 at the end; slews pass unchanged.
void _ICtable_gate_delay(const YDELAY *arc, double load, double rise_in, double fall_in, float *out_rise_slew,
                         float *out_fall_slew, float *out_rise_delay, float *out_fall_delay, short *h) {
  const YDELAYTABLE *R = arc->table[0], *F = arc->table[1], *RT = arc->table[2], *FT = arc->table[3];
  const bool delay_arc = (arc->kind12 & 0xf) == 1;
  const int unate = arc->unate;
  Stage rise, fall;
  if (unate == 1 || unate == 2 || unate == 3) {
    const int pairs = delay_arc ? PAIR : DELAY_ONLY;
    if (unate == 1) {
      rise = stage(R, RT, load, rise_in, arc->rise, pairs, &h[0], &h[4]);
      fall = stage(F, FT, load, fall_in, arc->fall, pairs, &h[2], &h[6]);
    } else {
      // The hint pairs follow the table, not the output edge, so a position found in one table
      // never steers the search in another.
      rise = stage(F, FT, load, fall_in, arc->fall, pairs, &h[2], &h[6]);
      fall = stage(R, RT, load, rise_in, arc->rise, pairs, &h[0], &h[4]);
    }
  } else {
    // Non-unate: the positive reading, replaced by the opposite edge when that is later.
    const int use = delay_arc ? PAIR : DELAY_FIRST;
    rise = stage(R, RT, load, rise_in, arc->rise, use, &h[0], &h[4]);
    Stage other = stage(F, FT, load, fall_in, arc->fall, use, &h[2], &h[6]);
    // The whole stage is replaced, so the slew stays with the delay it came from; a tie keeps the
    // first reading.
    if (other.delay > rise.delay) rise = other;
    fall = stage(F, FT, load, fall_in, arc->fall, use, &h[2], &h[6]);
    other = stage(R, RT, load, rise_in, arc->rise, use, &h[0], &h[4]);
    if (other.delay > fall.delay) fall = other;
  }
  *out_rise_delay = rise.delay < 0 ? 0 : rise.delay;
  *out_fall_delay = fall.delay < 0 ? 0 : fall.delay;
  *out_rise_slew = rise.slew;
  *out_fall_slew = fall.slew;
}

void ICtable_gate_delay(const YDELAY *arc, double load, double rise_in, double fall_in, float *out_rise_slew,
                        float *out_fall_slew, float *out_rise_delay, float *out_fall_delay) {
  // Zero hints make each table's first search cover its full range.
  short hints[8] = {};
  _ICtable_gate_delay(arc, load, rise_in, fall_in, out_rise_slew, out_fall_slew, out_rise_delay, out_fall_delay,
                      hints);
}

namespace {

constexpr int ITMAX = 100;
constexpr float EPS = 3.0e-8f;

// Brent's root finder over [x1, x2], in single precision.
template <class F>
float zbrent(F f, float x1, float x2, float tol) {
  float a = x1, b = x2, c = x2, d = 0, e = 0;
  float fa = f(a), fb = f(b);
  if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) {
    Ymessage_print2(YMSG_ERROR, "zbrent", "Root must be bracketed.\n");
    return 0;
  }
  float fc = fb;
  for (int iter = 1; iter <= ITMAX; ++iter) {
    // Keeps the root between b and c: when their values share a sign, c moves back to a.
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    // Makes b the end with the smaller residual, as b is the returned estimate.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    // Grows with b, so a large root is not asked for more digits than a float holds. With b = 1
    // and tol = 3e-8 it is 7.5e-8.
    const float tol1 = 2.0f * EPS * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float p, q;
      // Two distinct points allow only a secant step; three allow inverse quadratic interpolation.
      if (a == c) {
        p = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        const float qa = fa / fc, r = fb / fc;
        p = s * (2.0f * xm * qa * (qa - r) - (b - a) * (r - 1.0f));
        q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (p > 0) q = -q;
      p = std::fabs(p);
      const float min1 = 3.0f * xm * q - std::fabs(tol1 * q), min2 = std::fabs(e * q);
      // The interpolated step must stay within about three quarters of the bracket and be under
      // half the step before last; otherwise the bracket is halved.
      if (2.0f * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves by at least tol1, so the search cannot stall on tiny steps.
    b += std::fabs(d) > tol1 ? d : (xm >= 0 ? std::fabs(tol1) : -std::fabs(tol1));
    fb = f(b);
  }
  Ymessage_print2(YMSG_ERROR, "zbrent", "Maximum number of iterations exceeded.\n");
  return 0;
}

}  // namespace

float ICtable_calc_cap(const YDELAYTABLE *table, double target, double other, double upper, double tolerance_scale,
                       int net) {
  short h1 = 0, h2 = 0;
  // Captures the hints by reference, so each trial load starts its search where the last one
  // ended.
  auto g = [&](float c) { return static_cast<float>(ICtable_calc_delay(table, c, other, &h1, &h2) - target); };
  const float lo = static_cast<float>(SAtime_gate_cap(net)), hi = static_cast<float>(upper);
  const float glo = g(lo), ghi = g(hi);
  // Past this line glo < 0 <= ghi holds, the sign change zbrent needs.
  if (glo >= 0 || ghi < 0) return lo;
  // Both ends are then within 0.00001 of the target, so hi serves without a search.
  if (std::fabs(glo - ghi) < 0.00001f) return hi;
  return zbrent(g, lo, hi, static_cast<float>(tolerance_scale * 3e-8));
}
