// Minimum spanning trees of points under the Manhattan distance (Prim's
// algorithm from point 1, O(n^2)).  One point list per process; the vectors
// are reused between trees and only grow.  Ymst_draw, which draws the edges
// in the window, belongs to the drawing layer.
#pragma once

void Ymst_init(int capacity);
void Ymst_init_with_data(int capacity);  // also one data word per point
void Ymst_free();
void Ymst_clear();
int Ymst_addpt(double x, double y);  // the new point's number
int Ymst_addpt_data(double x, double y, int data);  // answers data
int Ymst_color(int color);  // sets the edge colour (4 at start) and answers it
int Ymst_get_color();
int Ymst_count();
// The next edge (a point and the tree point it joins); start 1 begins a new
// tree.  0 when there are no more edges (fewer than two points at start).
int Ymst_enumerate(double *x1, double *y1, double *x2, double *y2, int start);
int Ymst_enumerate_data(double *x1, double *y1, double *x2, double *y2, int *data1, int *data2, int start);
