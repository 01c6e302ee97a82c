// The geometry store: objects (rectangles, polygons, paths) on layers, each
// cut into rectangles, and per layer a tile plane of their merged area.
#pragma once

#include "ytile.h"

enum {
  YGEOM_PATH = 1,
  YGEOM_POLYGON = 2,
  YGEOM_RECT = 3,
};

// One object, as callers read it.
struct YGEOM_OBJ {
  int n;          // point count
  double *x, *y;  // points 1..n
  int id;         // the object's number within the store, from 1
  void *client;   // free for the caller
  int kind;       // YGEOM_*
  int layer;
  YRECT *rects;   // rectangles 0..nrects-1 the object covers
  int nrects;
};

struct YGEOMSTATE;
struct YGEOMETRY {
  int layers;  // layers 1..layers
  YGEOMSTATE *state;
};

// A new store (store null) or the given one emptied and set to `layers`.
YGEOMETRY *Ygeometry_start(YGEOMETRY *store, int layers, int flag);
void Ygeometry_free(YGEOMETRY *store);
void Ygeometry_new_obj(YGEOMETRY *store, int kind);
void Ygeometry_layer(YGEOMETRY *store, int layer);  // for the next objects
void Ygeometry_width(YGEOMETRY *store, double width);
// Path ends: 0 flush with the end points, 2 extended by half the width.
void Ygeometry_pathstyle(YGEOMETRY *store, int style);
void Ygeometry_add_pt(YGEOMETRY *store, double x, double y);
// A rectangle object (whole: it need not be started or ended).
void Ygeometry_rect(YGEOMETRY *store, double x1, double y1, double x2, double y2);
void Ygeometry_rect2(YGEOMETRY *store, YRECT *rect);
// mode 1 keeps the object, 0 drops it; non-zero when the object is refused
// (a polygon that is not rectilinear, a path with a diagonal step, a layer
// out of range, no points).
int Ygeometry_obj_end(YGEOMETRY *store, int mode);
// The layer's objects in the order they were added (start 1, then 0).
YGEOM_OBJ *Ygeometry_objects(YGEOMETRY *store, int layer, int start);
// The rectangles of one object, one per call (start 1, then 0).
YRECT *Ygeometry_enum_rects(YGEOMETRY *store, int layer, YGEOM_OBJ *object, int start);
// A plane whose solid tiles (data word 1) cover exactly the layer's objects;
// built on demand and owned by the store (callers may replace data words).
YTILEPLANE *Ygeometry_layer_plane(YGEOMETRY *store, int layer);
