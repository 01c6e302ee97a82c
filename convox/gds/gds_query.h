// What the GDS query, listing and editing units share among themselves.
#pragma once
#include <tcl.h>

#include "gds.h"

// "{" + "{PROP <attribute> <value>}" per property, blank-separated, + "}";
// a property without value gives its built-in name.
void gds_append_properties(Tcl_DString *out, const gds_property *properties);
// The library's first work vectors (1-based) with room for n points.
void gds_work_room(int n);
// 1 when the layer-map entry is the text layer of some port definition.
int gds_is_port_text_layer(int index);
