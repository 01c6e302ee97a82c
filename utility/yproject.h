// Projection tests of two extents on one axis.
#pragma once

struct YRECT;

// Sets the spacing per axis within which extents that do not meet still
// count as projecting onto each other (negative: they must overlap by more
// than its size).  Both start at 0.
void Yproject_space(double xspace, double yspace);

// The extents [a1, a2] and [b1, b2] (either end first) against the current
// spacing s of the axis, with d the length of their overlap (negative for a
// gap): 1 when d + s > 0, -1 when d + s = 0 (they just touch; a point on the
// other extent's edge or inside it), 0 when d + s < 0.  So "> 0" asks for an
// overlap of positive length and "non-zero" for any contact.
int YprojectX(double a1, double a2, double b1, double b2);
int YprojectY(double a1, double a2, double b1, double b2);
// The same for the x (y) extents of two boxes.
int YprojectX(const YRECT *a, const YRECT *b);
int YprojectY(const YRECT *a, const YRECT *b);

// The length of the overlap of two extents; 0 when they do not overlap.
double Yproject_overlap(double a1, double a2, double b1, double b2);
