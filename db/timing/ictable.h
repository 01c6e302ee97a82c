// Lookup-table delays: a library table evaluated at a point (bracketing
// search with hints, linear interpolation and extrapolation), the delays and
// output transitions of one delay arc, and the load capacitance at which a
// delay table reaches a target delay.
#pragma once

struct YDELAY;
struct YDELAYTABLE;

// Index variable kinds of a template.
enum {
  ICTABLE_INPUT_TRANSITION = 1,
  ICTABLE_OUTPUT_CAP = 2,
  ICTABLE_CONSTRAINED_TRANSITION = 6,
};

// The bracket j of x in v[1..n] (ascending or descending) from the hint:
// v[j] <= x < v[j+1] in the table's direction, 0 below, n at or beyond.
int ICtable_hunt(const float *v, int n, double x, int hint);
// The table at (x, y), x the load capacitance or constrained transition.
double ICtable_calc_delay(const YDELAYTABLE *table, double x, double y, short *hint1, short *hint2);
void ICtable_gate_delay(const YDELAY *arc, double load, double rise_slew, double fall_slew, float *out_rise_slew,
                        float *out_fall_slew, float *out_rise_delay, float *out_fall_delay);
// The same with the caller's search hints, two per table in the arc's table
// order (eight shorts).
void _ICtable_gate_delay(const YDELAY *arc, double load, double rise_slew, double fall_slew, float *out_rise_slew,
                         float *out_fall_slew, float *out_rise_delay, float *out_fall_delay, short *hints);
float ICtable_calc_cap(const YDELAYTABLE *table, double target, double other, double upper, double tolerance_scale,
                       int net);
