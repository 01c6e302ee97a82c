// Ports of an instance pin's model pin made from placed geometry: a
// rectangle or a geometry object's outline, taken into the model's frame
// through the inverse of the instance's orientation.  The first piece
// starts the pin's port "<pin>_1"; every later one is secondary geometry
// of it.
#pragma once

struct YGPIN;
struct YMODEL;
struct YGEOM_OBJ;
struct YRECT;

// Each answers the new port count (count: the pieces added so far).
// layer_rects counts the rectangles on the current layer: the first of a
// layer starts a rectangle geometry of its own.
int pin_port_add_rect(YGPIN *pin, YRECT *rect, int count, int *layer_rects);
int pin_port_add(YGPIN *pin, int layer_id, YGEOM_OBJ *object, int count);

// The model of a pseudo instance such pins hang on: one version "v1" with
// the square (-1, -1) (1, 1) for its boundary and no pins yet.  The core's
// abort flag is kept as it was.  Null when the model could not be made.
YMODEL *pin_pseudo_model(const char *name, int type);
