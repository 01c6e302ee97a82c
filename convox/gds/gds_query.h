// What the GDS query, listing and editing units share among themselves.
#pragma once
#include <tcl.h>

#include <string>

#include "gds.h"

// "{" + "{PROP <attribute> <value>}" per property, blank-separated, + "}";
// a property without value gives its built-in name.
void gds_append_properties(Tcl_DString *out, const gds_property *properties);
// The library's first work vectors (1-based) with room for n points.
void gds_work_room(int n);
// 1 when a reference has point vectors and `wanted` points; else the error
// of a malformed reference under the routine's name and 0.
int gds_reference_points(const gds_element *reference, int wanted, const char *routine);
// The placement of a reference (its first point the origin), then the
// parent's transform when one is given.
void gds_reference_xform(const gds_element *reference, const gds_xform *parent, gds_xform *result);
// " " and the property text of the element, when it has properties.
void gds_append_property_text(std::string &line, const gds_element *element);
// The copy of a tree's shape that an enumeration of its quads met.
struct YQUADITEM;
gds_element *gds_qtree_copy(gds_qtree *tree, YQUADITEM *item);
