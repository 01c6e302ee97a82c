// Shape helpers the abstraction's rewrites share: polygons cut into
// rectangles, rectangles merged back into areas, and new ports that carry
// an old port's electrical values.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ygeometry.h"
#include "ystructure.h"

// The rectangles of a polygon (1-based points), false when the cutter
// refuses it (it has said why, naming the context).
bool polygon_rects(const double *x, const double *y, int n, const std::string &context, std::vector<YRECT> &out);
// The merged areas of rectangles, each handed to f while the store lives.
void merged_areas(const std::vector<YRECT> &rects, const std::function<void(YGEOM_OBJ *)> &f);
// A rectangle's corners: lower left, upper left, upper right, lower right.
std::vector<std::pair<double, double>> corners(const YRECT &r);
// A new port of the current pin with the old port's electrical values and
// its unequivalence flag; null when the builders made none.
YPORT *new_port(YPORT *old, const char *name, int kind, int layer, const std::vector<std::pair<double, double>> &pts);
